// Damaged Ogg files opened through OpenSoundConverter, with both opens (libvorbisfile's own and
// the library's header reading first), under the leak checker: whatever the open answers,
// nothing may stay allocated, neither by the library nor inside libvorbisfile. The files: the
// input the Ogg header fuzz target once leaked on (a Theora page, then pages the header scan
// accepts), and chained files whose last link is cut after its first page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "file/stream.h"
#include "sound/sound_converter.h"
#include "tests/fuzz/leak_check.h"
#include "tests/support/files.h"

using namespace LmLib;

namespace {

// Opens, reads everything when the open succeeds, closes. The decoded bytes, or -1 when refused.
long long OpenAndRead(const std::vector<unsigned char>& bytes, int alternativeOpen) {
  StreamSource source;
  if (MakeMemoryStreamSource(&source, bytes.data(), int(bytes.size())) != 0) return -2;
  SoundConverter c;
  long long total = -1;
  if (OpenSoundConverter(&c, &source,
                         kExcludeWav | kExcludeAcmWav | kExcludeMp3 | kExcludeMediaFramework, 2,
                         alternativeOpen) == 0) {
    total = 0;
    unsigned char buffer[4096];
    for (int got; (got = ReadConverted(&c, buffer, sizeof buffer)) > 0;) total += got;
    CloseSoundConverter(&c);
  }
  source.ops.close(source.handle);
  return total;
}

TEST(OggDamaged, NothingStaysAllocatedWhateverTheOpenAnswers) {
  const struct {
    std::string path;
    bool opens;  // else either answer will do
  } cases[] = {
      {std::string(LM_OGG_CRASHES) + "/ogg-headers-leak.ogg", false},
      {std::string(LM_OGG_SEEDS) + "/chain-cut.ogg", false},   // the next link's headers fail
      {std::string(LM_OGG_SEEDS) + "/chain3-cut.ogg", false},  // after a whole second link
      {std::string(LM_OGG_SEEDS) + "/chain2.ogg", true},       // whole: it still plays
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> bytes = lmtest::ReadFile(c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    for (int alternativeOpen : {0, 1}) {
      SCOPED_TRACE(c.path + (alternativeOpen ? " (header reading first)" : " (plain open)"));
      const int32_t blocks = AllocCount();
      const long long decoded = OpenAndRead(bytes, alternativeOpen);
      if (c.opens) {
        EXPECT_GT(decoded, 0);
      }
      EXPECT_EQ(AllocCount(), blocks);
      EXPECT_EQ(fuzzreplay::LeakCheck(), 0) << "leaked (see the report above)";
    }
  }
}

}  // namespace
