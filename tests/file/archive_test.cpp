#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "file/archive.h"
#include "file/archive_layer.h"
#include "tests/support/files.h"
#include "tools/lmarc/archive_reader.h"
#include "tools/lmarc/archive_writer.h"
#include "tools/lmarc/lz_encode.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace LmLib;

namespace {

// Whether the platform's file calls read names as Shift-JIS (Windows: the ANSI code page 932;
// the POSIX layer always does). Otherwise a Shift-JIS name whose trail byte is "\" would be
// split by the platform, and the tool refuses to extract it.
bool PlatformReadsShiftJis() {
#ifdef _WIN32
  return GetACP() == 932;
#else
  return true;
#endif
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Block(uint32_t original, uint8_t escape, const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> block(9);
  const uint32_t size = static_cast<uint32_t>(9 + tokens.size());
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<uint8_t>(original >> (8 * i));
    block[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  block[8] = escape;
  block.insert(block.end(), tokens.begin(), tokens.end());
  return block;
}

// Token byte for a match, skipping the escape value as the format requires.
uint8_t TokenByte(uint32_t e, uint8_t escape) {
  return static_cast<uint8_t>(e >= escape ? e + 1 : e);
}

int64_t Decode(const std::vector<uint8_t>& block, std::vector<uint8_t>* out) {
  const int64_t size =
      LzDecodeBounded(block.data(), static_cast<uint32_t>(block.size()), nullptr, 0);
  if (size < 0) return -1;
  out->assign(static_cast<size_t>(size), 0xEE);
  return LzDecodeBounded(block.data(), static_cast<uint32_t>(block.size()), out->data(),
                         static_cast<uint32_t>(out->size()));
}

TEST(LzDecodeTest, TokenCases) {
  std::vector<uint8_t> out;
  // The escape byte twice is one escape byte.
  ASSERT_EQ(Decode(Block(3, 0x80, {'a', 0x80, 0x80, 'b'}), &out), 3);
  EXPECT_EQ(out, (std::vector<uint8_t>{'a', 0x80, 'b'}));
  // Length 10 at distance 1 repeats the last byte: E = (10 − 4) << 3, one distance byte of 0.
  ASSERT_EQ(Decode(Block(11, 0x10, {'z', 0x10, TokenByte(6 << 3, 0x10), 0}), &out), 11);
  EXPECT_EQ(out, std::vector<uint8_t>(11, 'z'));
  // An overlapping match repeats a pattern of period distance.
  ASSERT_EQ(Decode(Block(9, 0x00, {'a', 'b', 'c', 0x00, TokenByte(2 << 3, 0x00), 2}), &out), 9);
  EXPECT_EQ(out, Bytes("abcabcabc"));
  // The longest length with the extension byte: length − 4 = 8191.
  ASSERT_EQ(Decode(Block(8196, 0xFF, {'q', 0xFF, TokenByte((31 << 3) | 4, 0xFF), 0xFF, 0}), &out),
            8196);
  EXPECT_EQ(out, std::vector<uint8_t>(8196, 'q'));
}

TEST(LzDecodeTest, FarthestDistanceReachesTheOutputStart) {
  const uint32_t distance = kLzMaxDistance;
  std::vector<uint8_t> tokens(distance);
  for (uint32_t i = 0; i < distance; ++i) tokens[i] = static_cast<uint8_t>(i % 251);
  const uint8_t escape = 0xFF;
  // Length 5, three distance bytes of 0xFFFFFF (distance − 1).
  tokens.insert(tokens.end(), {escape, TokenByte((1 << 3) | 2, escape), 0xFF, 0xFF, 0xFF});
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(Block(distance + 5, escape, tokens), &out), distance + 5);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(out[distance + i], out[i]);
}

TEST(LzDecodeTest, RejectsDamagedBlocks) {
  const uint8_t e = 0x80;
  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"match before the output start", Block(5, e, {'a', e, TokenByte(0, e), 1})},
      {"match with nothing output yet", Block(4, e, {e, TokenByte(0, e), 0})},
      {"match past the original size", Block(4, e, {'a', e, TokenByte(0, e), 0})},
      {"literals past the original size", Block(2, e, {'a', 'b', 'c'})},
      {"escape at the block end", Block(2, e, {'a', e})},
      {"distance bytes missing", Block(8, e, {'a', e, TokenByte(2, e), 0})},
      {"extension byte missing", Block(40, e, {'a', e, TokenByte(4, e)})},
      {"distance size code 3", Block(8, e, {'a', e, TokenByte(3, e), 0, 0, 0, 0})},
      {"output shorter than the original size", Block(5, e, {'a', 'b'})},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(64);
    EXPECT_EQ(LzDecodeBounded(c.block.data(), static_cast<uint32_t>(c.block.size()), out.data(),
                              static_cast<uint32_t>(out.size())),
              -1)
        << c.what;
  }
  std::vector<uint8_t> ok = Block(1, e, {'a'});
  std::vector<uint8_t> out(1);
  EXPECT_EQ(LzDecodeBounded(ok.data(), 8, out.data(), 1), -1) << "shorter than a header";
  EXPECT_EQ(LzDecodeBounded(ok.data(), 9, out.data(), 1), -1) << "block larger than available";
  EXPECT_EQ(LzDecodeBounded(ok.data(), 10, out.data(), 0), -1) << "larger than the output";
  EXPECT_EQ(LzDecode(ok.data(), nullptr), 1);
  EXPECT_EQ(LzDecode(ok.data(), out.data()), 1);
}

// Match token bytes (escape, token, extension, distance) for a length and distance.
std::vector<uint8_t> MatchTokens(uint32_t length, uint32_t distance, uint8_t escape) {
  const uint32_t extra = length - kLzMinLength;
  const uint32_t d = distance - 1;
  const uint32_t distanceBytes = d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
  std::vector<uint8_t> tokens = {
      escape, TokenByte(((extra & 31) << 3) | (extra >= 32 ? 4 : 0) | (distanceBytes - 1), escape)};
  if (extra >= 32) tokens.push_back(static_cast<uint8_t>(extra >> 5));
  for (uint32_t i = 0; i < distanceBytes; ++i) tokens.push_back(static_cast<uint8_t>(d >> (8 * i)));
  return tokens;
}

// The decoder copies in 8- and 16-byte pieces while the output has room behind the match (32
// bytes) and byte by byte near its end; every case must give what one byte at a time gives. Each
// stream: `lead` distinct literals, a match of `length` at `distance`, then `tail` literals (0:
// the match ends the output; 31 and 32 lie either side of the room the wide copies need).
TEST(LzDecodeTest, WideCopiesRepeatPatternsLikeByteCopies) {
  const uint8_t escape = 0xF0;
  for (uint32_t distance : {1u, 2u, 3u, 7u, 8u, 15u, 16u, 17u, 300u}) {
    for (uint32_t length : {4u, 5u, 8u, 9u, 16u, 17u, 31u, 40u, 100u, 1000u}) {
      for (uint32_t tail : {0u, 1u, 15u, 16u, 31u, 32u, 40u}) {
        const uint32_t lead = distance + 3;
        std::vector<uint8_t> tokens, expected;
        // Literals below the escape value, so none needs escaping.
        for (uint32_t i = 0; i < lead; ++i) {
          expected.push_back(static_cast<uint8_t>((i * 37 + 1) % escape));
        }
        tokens = expected;
        const std::vector<uint8_t> match = MatchTokens(length, distance, escape);
        tokens.insert(tokens.end(), match.begin(), match.end());
        for (uint32_t i = 0; i < length; ++i)
          expected.push_back(expected[expected.size() - distance]);
        for (uint32_t i = 0; i < tail; ++i) {
          tokens.push_back(static_cast<uint8_t>(200 + i % 13));
          expected.push_back(static_cast<uint8_t>(200 + i % 13));
        }
        std::vector<uint8_t> out;
        ASSERT_EQ(Decode(Block(static_cast<uint32_t>(expected.size()), escape, tokens), &out),
                  static_cast<int64_t>(expected.size()))
            << "distance " << distance << " length " << length << " tail " << tail;
        EXPECT_EQ(out, expected) << "distance " << distance << " length " << length << " tail "
                                 << tail;
      }
    }
  }
}

TEST(LzDecodeTest, LiteralRunsToTheEndAndAroundEscapes) {
  const uint8_t escape = 0x00;
  for (uint32_t run : {1u, 15u, 16u, 17u, 33u, 100u}) {
    // Plain literals to the output end, then the same with an escaped escape byte every 7 bytes.
    std::vector<uint8_t> plain, tokens, expected;
    for (uint32_t i = 0; i < run; ++i) plain.push_back(static_cast<uint8_t>(1 + i % 250));
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(Block(run, escape, plain), &out), run);
    EXPECT_EQ(out, plain);
    for (uint32_t i = 0; i < run; ++i) {
      const uint8_t b = i % 7 == 3 ? escape : plain[i];
      tokens.push_back(b);
      if (b == escape) tokens.push_back(escape);
      expected.push_back(b);
    }
    ASSERT_EQ(Decode(Block(run, escape, tokens), &out), run) << run;
    EXPECT_EQ(out, expected) << run;
  }
}

// Refusals where the wide paths would otherwise run: long outputs, matches in mid-stream.
TEST(LzDecodeTest, RejectsDamageAmidLongStreams) {
  const uint8_t e = 0xF0;
  std::vector<uint8_t> lead;
  for (int i = 0; i < 64; ++i) lead.push_back(static_cast<uint8_t>(i));
  auto with = [&](std::vector<uint8_t> tokens, std::vector<uint8_t> more) {
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
  };
  const std::vector<uint8_t> good = with(with(lead, MatchTokens(100, 64, e)), lead);
  const struct {
    const char* what;
    std::vector<uint8_t> block;
  } cases[] = {
      {"offset one before the start", Block(64 + 100 + 64, e, with(lead, MatchTokens(100, 65, e)))},
      {"far offset before the start", Block(64 + 100, e, with(lead, MatchTokens(100, 70000, e)))},
      {"stream cut inside the literals",
       Block(228, e, std::vector<uint8_t>(good.begin(), good.end() - 1))},
      {"stream cut inside a match token", Block(228, e, with(lead, {e, TokenByte(4 | 1, e), 3}))},
      {"match one byte past the output", Block(64 + 100, e, with(lead, MatchTokens(101, 64, e)))},
      {"literals one byte past the output", Block(227, e, good)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(4096);
    const uint32_t original = c.block[0] | (c.block[1] << 8);
    EXPECT_EQ(LzDecodeBounded(c.block.data(), static_cast<uint32_t>(c.block.size()), out.data(),
                              original),
              -1)
        << c.what;
  }
  std::vector<uint8_t> out;
  EXPECT_EQ(Decode(Block(228, e, good), &out), 228) << "the undamaged stream decodes";
}

TEST(LzDecodeTest, RoundTripsTheToolsCompressor) {
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back(lmtest::PatternBytes(100000));
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i % 97) + " of the text\n";
  inputs.push_back(Bytes(text));
  inputs.push_back(std::vector<uint8_t>(70000, 0x42));
  std::vector<uint8_t> all(256 * 40);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7 + i / 256);
  inputs.push_back(all);
  // The greedy parse is what the tool wrote before it parsed for the cheapest output: blocks of
  // both must decode to the same bytes.
  lmarc::LzOptions greedy;
  greedy.optimal = false;
  for (const auto& input : inputs) {
    for (const lmarc::LzOptions& options : {lmarc::LzOptions{}, greedy}) {
      std::vector<uint8_t> block = lmarc::LzEncode(input.data(), input.size(), options);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(block, &out), static_cast<int64_t>(input.size()));
      EXPECT_EQ(out, input) << "optimal " << options.optimal;
    }
  }
  // On prose made of a few words, where the choices between short matches decide the size, the
  // cheapest parse writes less than the greedy one.
  static const char* const kWords[] = {"the", "sprite", "is",   "drawn", "from",
                                       "a",   "sound",  "file", "and",   "archive"};
  std::string prose;
  for (uint32_t x = 1; prose.size() < 65536;) {
    x = x * 1103515245u + 12345u;
    prose += kWords[(x >> 16) % 10];
    prose += (x >> 8) % 9 == 0 ? ".\n" : " ";
  }
  const std::vector<uint8_t> words = Bytes(prose);
  const size_t cheapest = lmarc::LzEncode(words.data(), words.size()).size();
  EXPECT_LT(cheapest, lmarc::LzEncode(words.data(), words.size(), greedy).size());
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(lmarc::LzEncode(words.data(), words.size()), &out),
            static_cast<int64_t>(words.size()));
  EXPECT_EQ(out, words);
  // Text and runs compress, which shows that matches are found.
  EXPECT_LT(lmarc::LzEncode(inputs[2].data(), inputs[2].size()).size(), inputs[2].size() / 4);
  EXPECT_LT(lmarc::LzEncode(inputs[3].data(), inputs[3].size()).size(), 100u);
}

TEST(ArchiveNameTest, NormalisationExamples) {
  unsigned char out[64];
  uint32_t length = 0, consumed = 0;
  int sum = ArchiveNormalizeName("abc.txt", out, sizeof(out), 1, &length, &consumed);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(0, memcmp(out, "ABC.TXT\0", 8));
  EXPECT_EQ(sum, 'A' + 'B' + 'C' + '.' + 'T' + 'X' + 'T');
  ArchiveNormalizeName("abcd", out, sizeof(out), 1, &length, nullptr);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(0, memcmp(out, "ABCD\0\0\0\0", 8));
  // A Shift-JIS pair keeps its trail byte even in a–z (83 61) and even when it is "\" (95 5C).
  sum = ArchiveNormalizeName("\x83\x61x\x95\\y\\rest", out, sizeof(out), 1, &length, &consumed);
  EXPECT_EQ(consumed, 6u);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(0, memcmp(out, "\x83\x61X\x95\\Y\0\0", 8));
  EXPECT_EQ(sum, 0x83 + 0x61 + 'X' + 0x95 + '\\' + 'Y');
  // With the default set of a Korean archive every high byte leads a pair.
  ArchiveNormalizeName("\xB0\x61z", out, sizeof(out), 2, &length, nullptr);
  EXPECT_EQ(0, memcmp(out, "\xB0\x61Z\0", 4));
  EXPECT_EQ(ArchiveNormalizeName("abcdefgh", out, 8, 1, &length, nullptr), -1);
}

TEST(ArchiveNameTest, WildcardMatch) {
  const struct {
    const char* name;
    const char* pattern;
    int expected;
  } cases[] = {
      {"ABC.TXT", "*", 0},
      {"ABC.TXT", "*.TXT", 0},
      {"ABC.TXT", "A?C.TXT", 0},
      {"ABC", "ABC*", -1},
      {"ABC", "AB", -1},
      {"AB", "ABC", -1},
      {"ABC.TXT", "**.TXT", 0},
      {"ABC.PNG", "*.TXT", -1},
      {"A.B.TXT", "*.TXT", -1},
      {".", "*", 0},
      {"..", "*", 0},
      {"\x95\\X", "\x95\\?", 0},
      {"\x95\\X", "\x95?X", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveWildcardMatch(c.name, c.pattern, nullptr), c.expected)
        << c.name << " " << c.pattern;
  }
}

// A small tree: nested folders, an empty file, Shift-JIS names, a file larger than the cache.
std::vector<lmarc::MemoryItem> SampleItems() {
  std::vector<lmarc::MemoryItem> items;
  items.push_back({"Readme.txt", Bytes("read me, read me, read me")});
  items.push_back({"data\\img\\a.png", lmtest::PatternBytes(5000, 1)});
  items.push_back({"data\\img\\empty.bin", {}});
  items.push_back({"data\\big.bin", lmtest::PatternBytes(300000, 2)});
  items.push_back({"data\\表\\ソース.txt", Bytes(std::string(2000, 's'))});
  items.push_back({"data\\\x83\x61\x62.txt", Bytes("pair")});
  items.push_back({"data\\empty-folder", {}, true});
  return items;
}

class MemoryArchive {
 public:
  explicit MemoryArchive(const lmarc::PackOptions& options = {},
                         std::vector<lmarc::MemoryItem> items = SampleItems())
      : items_(std::move(items)) {
    EXPECT_EQ(lmarc::BuildArchive(items_, options, &image_), "");
    original_ = image_;
    ArchiveInitContext(&context_);
  }
  ~MemoryArchive() { ArchiveClose(&context_); }
  int Open(const char* key = nullptr) {
    return ArchiveOpenMemory(&context_, image_.data(), static_cast<uint32_t>(image_.size()), key);
  }
  std::vector<uint8_t> Read(const char* path) {
    ArchivedStream stream;
    std::vector<uint8_t> data;
    if (ArchivedOpen(&stream, &context_, path, 0) != 0) return {0xDE, 0xAD};
    data.resize(stream.fields.size);
    EXPECT_EQ(ArchivedRead(&stream, data.data(), static_cast<uint32_t>(data.size())), data.size());
    ArchivedClose(&stream);
    return data;
  }
  ArchiveContext context_;
  std::vector<uint8_t> image_, original_;
  std::vector<lmarc::MemoryItem> items_;
};

TEST(ArchiveReaderTest, MemoryImageIsRestoredByteForByteOnClose) {
  MemoryArchive archive;
  ASSERT_EQ(archive.Open(), 0);
  EXPECT_NE(archive.image_, archive.original_);  // unkeyed in place while open
  EXPECT_EQ(ArchiveImage(&archive.context_), archive.image_.data());
  EXPECT_EQ(archive.context_.charSet, 1);
  ArchiveClose(&archive.context_);
  EXPECT_EQ(archive.image_, archive.original_);
}

TEST(ArchiveReaderTest, LookupIsCaseInsensitiveForAsciiLettersOnly) {
  MemoryArchive archive;
  ASSERT_EQ(archive.Open(), 0);
  EXPECT_EQ(archive.Read("readme.TXT"), Bytes("read me, read me, read me"));
  EXPECT_EQ(archive.Read("DATA\\IMG\\A.PNG"), lmtest::PatternBytes(5000, 1));
  EXPECT_EQ(archive.Read("data/img/a.png"), lmtest::PatternBytes(5000, 1));
  EXPECT_EQ(archive.Read("\\data\\big.bin"), lmtest::PatternBytes(300000, 2));
  EXPECT_EQ(archive.Read("data\\表\\ソース.TXT"), Bytes(std::string(2000, 's')));
  EXPECT_EQ(archive.Read("data\\img\\empty.bin"), std::vector<uint8_t>());
  EXPECT_EQ(archive.Read("data\\\x83\x61\x42.txt"), Bytes("pair"));
  // The trail byte 0x61 is part of a character, not a letter: 83 41 is another name.
  EXPECT_EQ(ArchiveFindEntry(&archive.context_, "data\\\x83\x41\x62.txt"), nullptr);
  EXPECT_EQ(ArchiveFindEntry(&archive.context_, "data\\img"), nullptr);  // a folder
  EXPECT_EQ(ArchiveFindEntry(&archive.context_, "data\\nothing\\a.png"), nullptr);
  EXPECT_EQ(ArchiveFindEntry(&archive.context_, "data\\"), nullptr);
  uint32_t offset = 0, size = 0;
  EXPECT_EQ(ArchiveLocateFile(&archive.context_, "data\\img\\a.png", &offset, &size), 0);
  EXPECT_EQ(size, 5000u);
}

TEST(ArchiveReaderTest, ChangeDirectory) {
  MemoryArchive archive;
  ASSERT_EQ(archive.Open(), 0);
  ArchiveContext* c = &archive.context_;
  EXPECT_EQ(ArchiveChangeDir(c, "..", 1), -1);  // at the root
  EXPECT_EQ(ArchiveChangeDir(c, ".", 1), 0);
  EXPECT_EQ(ArchiveChangeDir(c, "DATA\\img", 1), 0);
  EXPECT_NE(ArchiveFindEntry(c, "a.png"), nullptr);
  EXPECT_EQ(ArchiveChangeDir(c, "..", 1), 0);
  EXPECT_NE(ArchiveFindEntry(c, "big.bin"), nullptr);
  const uint32_t data = c->currentDir;
  EXPECT_EQ(ArchiveChangeDir(c, "img\\missing", 1), -1);
  EXPECT_EQ(c->currentDir, data);  // restored
  EXPECT_EQ(ArchiveChangeDir(c, "img\\missing", 0), -1);
  EXPECT_NE(c->currentDir, data);  // left in img
  EXPECT_EQ(ArchiveChangeDir(c, "\\", 1), 0);
  EXPECT_EQ(c->currentDir, 0u);
  EXPECT_EQ(ArchiveChangeDir(c, "data\\img\\", 1), 0);
  EXPECT_EQ(ArchiveChangeDir(c, "\\data", 1), 0);
  EXPECT_EQ(c->currentDir, data);
}

std::vector<std::string> List(ArchiveContext* context, const char* pattern) {
  std::vector<std::string> names;
  FindFileInfo info;
  ArchiveSearch* search = ArchiveFindFirst(context, pattern, &info);
  if (search == nullptr) return names;
  do {
    names.push_back(std::string(info.name) + (info.isDirectory ? "/" : ""));
  } while (ArchiveFindNext(search, &info) == 0);
  LmLib::TrackedFree(search);
  return names;
}

TEST(ArchiveReaderTest, WildcardListingIncludesDotEntries) {
  MemoryArchive archive;
  ASSERT_EQ(archive.Open(), 0);
  ArchiveContext* c = &archive.context_;
  EXPECT_EQ(List(c, "*"), (std::vector<std::string>{"./", "Readme.txt", "data/"}));
  EXPECT_EQ(List(c, "data\\img\\*"), (std::vector<std::string>{"./", "../", "a.png", "empty.bin"}));
  EXPECT_EQ(List(c, "data\\*.txt"), (std::vector<std::string>{"\x83\x61\x62.txt"}));
  EXPECT_EQ(List(c, "data\\img\\A*"), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(List(c, "nothing\\*"), std::vector<std::string>{});
  EXPECT_EQ(List(c, "*.none"), std::vector<std::string>{});
  EXPECT_EQ(c->currentDir, 0u);
  FindFileInfo info;
  ArchiveSearch* search = ArchiveFindFirst(c, "data\\big.bin", &info);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(info.sizeLow, 300000u);
  EXPECT_EQ(info.lastWritten.year, 2019);
  LmLib::TrackedFree(search);
}

TEST(ArchiveReaderTest, KeysAndTheFallbackKey) {
  lmarc::PackOptions keyed;
  keyed.key = "secret";
  MemoryArchive archive(keyed);
  EXPECT_EQ(archive.Open(), -1);
  EXPECT_EQ(archive.image_, archive.original_);  // untouched after a failed open
  EXPECT_EQ(archive.Open("other"), -1);
  ASSERT_EQ(archive.Open("secret"), 0);
  ArchiveClose(&archive.context_);

  // Re-key the image with the fallback key: it opens whatever key string is given.
  unsigned char derived[kArchiveKeySize];
  ArchiveDeriveKey("secret", derived);
  const uint32_t size = static_cast<uint32_t>(archive.image_.size());
  ArchiveApplyKey(size, archive.image_.data(), 0, derived);
  ArchiveApplyKey(size, archive.image_.data(), 0, ArchiveFallbackKey);
  EXPECT_EQ(archive.Open("anything"), 0);
  EXPECT_EQ(memcmp(archive.context_.key, ArchiveFallbackKey, kArchiveKeySize), 0);
  EXPECT_EQ(archive.Read("data\\img\\a.png"), lmtest::PatternBytes(5000, 1));
}

TEST(ArchiveReaderTest, KeyDerivationRepeatsTheString) {
  unsigned char a[kArchiveKeySize], b[kArchiveKeySize], c[kArchiveKeySize], d[kArchiveKeySize];
  ArchiveDeriveKey("ab", a);
  ArchiveDeriveKey("ababababababXYZ", b);
  ArchiveDeriveKey(nullptr, c);
  ArchiveDeriveKey("", d);
  EXPECT_EQ(memcmp(a, b, kArchiveKeySize), 0);
  EXPECT_EQ(memcmp(c, d, kArchiveKeySize), 0);
  EXPECT_NE(memcmp(a, c, kArchiveKeySize), 0);
  std::vector<uint8_t> data = lmtest::PatternBytes(100), copy = data;
  ArchiveApplyKey(77, data.data() + 3, 5, a);
  for (size_t i = 0; i < 77; ++i) EXPECT_EQ(data[3 + i], copy[3 + i] ^ a[(5 + i) % 12]);
  ArchiveApplyKey(77, data.data() + 3, 5, a);
  EXPECT_EQ(data, copy);
}

TEST(ArchiveReaderTest, EveryFormatVersionReads) {
  for (uint32_t version = 0; version <= 4; ++version) {
    lmarc::PackOptions options;
    options.version = version;
    MemoryArchive archive(options);
    ASSERT_EQ(archive.Open(), 0) << version;
    EXPECT_EQ(archive.context_.header.version, version);
    EXPECT_EQ(archive.context_.charSet, version == 4 ? 1 : 0);
    EXPECT_EQ(archive.Read("data\\big.bin"), lmtest::PatternBytes(300000, 2)) << version;
    EXPECT_EQ(archive.Read("readme.txt"), Bytes("read me, read me, read me")) << version;
  }
}

TEST(ArchiveReaderTest, RoundTripThroughTheToolOnDisk) {
  std::filesystem::remove_all("extracted");
  lmarc::PackOptions options;
  std::vector<uint8_t> image;
  std::vector<lmarc::MemoryItem> items = SampleItems();
  if (!PlatformReadsShiftJis()) {
    // Only names that the platform reads the same way as the archive can be created.
    items.erase(items.begin() + 4, items.begin() + 6);
    items.push_back({"data\\x\\y.txt", Bytes(std::string(2000, 's'))});
    items.push_back({"data\\ab.txt", Bytes("pair")});
  }
  ASSERT_EQ(lmarc::BuildArchive(items, options, &image), "");
  lmtest::WriteFile("sample.lma", image);
  std::string listing;
  ASSERT_EQ(lmarc::ListArchive("sample.lma", "", &listing), "");
  EXPECT_NE(listing.find("data\\big.bin"), std::string::npos);
  uint64_t files = 0;
  ASSERT_EQ(lmarc::ExtractArchive("sample.lma", "extracted", "", &files), "");
  EXPECT_EQ(files, 6u);
  EXPECT_EQ(lmtest::ReadFile("extracted/data/big.bin"), lmtest::PatternBytes(300000, 2));
  EXPECT_EQ(lmtest::ReadFile("extracted/data/img/empty.bin"), std::vector<uint8_t>());
  // Nothing is overwritten by a second extraction.
  EXPECT_NE(lmarc::ExtractArchive("sample.lma", "extracted", "", &files), "");

  // Pack the extracted tree again: the same files come back.
  lmarc::PackStats stats;
  ASSERT_EQ(lmarc::PackFolder("extracted", "again.lma", options, &stats), "");
  EXPECT_EQ(stats.files, 6u);
  EXPECT_LT(stats.storedBytes, stats.originalBytes);
  ArchiveContext context;
  ArchiveInitContext(&context);
  ASSERT_EQ(ArchiveOpenFile(&context, "again.lma", nullptr), 0);
  ArchivedStream stream;
  ASSERT_EQ(ArchivedOpen(&stream, &context, "DATA\\BIG.BIN", 0), 0);
  std::vector<uint8_t> big(300000);
  // Stored reads come straight from the file in pieces.
  for (uint32_t at = 0; at < big.size(); at += 70001) {
    ArchivedRead(&stream, big.data() + at,
                 std::min<uint32_t>(70001, static_cast<uint32_t>(big.size()) - at));
  }
  EXPECT_EQ(big, lmtest::PatternBytes(300000, 2));
  ArchivedClose(&stream);
  ArchiveClose(&context);
}

TEST(ArchiveReaderTest, ExtractRefusesNamesThatLeaveTheFolder) {
  const char* bad[] = {"..", ".", "a:b", "a/b", "con", "Nul.txt", "x.", ""};
  for (const char* name : bad) EXPECT_FALSE(lmarc::SafeEntryName(name, 1)) << name;
  // 表.txt: the "\" is a trail byte, safe where the platform reads Shift-JIS as well.
  EXPECT_EQ(lmarc::SafeEntryName("\x95\\.txt", 1), PlatformReadsShiftJis());
  EXPECT_TRUE(lmarc::SafeEntryName("a..b", 1));
  // A name whose "\" is a trail byte in a Korean archive but not under the platform's reading.
  EXPECT_FALSE(lmarc::SafeEntryName("\xA0\\..", 2));

  // An archive that holds "..\escape.txt" (written with the name patched in) is refused.
  std::vector<uint8_t> image;
  ASSERT_EQ(lmarc::BuildArchive({{"QQ\\escape.txt", Bytes("x")}}, {}, &image), "");
  ArchiveContext context;
  ArchiveInitContext(&context);
  ASSERT_EQ(ArchiveOpenMemory(&context, image.data(), static_cast<uint32_t>(image.size()), nullptr),
            0);
  for (size_t i = 0; i + 2 <= image.size(); ++i) {
    if (image[i] == 'Q' && image[i + 1] == 'Q') image[i] = image[i + 1] = '.';  // both copies
  }
  ArchiveClose(&context);
  lmtest::WriteFile("escape.lma", image);
  std::filesystem::remove_all("escape-out");
  uint64_t files = 0;
  EXPECT_NE(lmarc::ExtractArchive("escape.lma", "escape-out", "", &files), "");
  EXPECT_EQ(files, 0u);
  EXPECT_TRUE(lmtest::ReadFile("escape.txt").empty());
}

// Damaged archives: every single-byte change of the header and tables, and every truncation,
// must open or fail cleanly, and reading every entry must stay inside the image (the sanitizers
// watch the reads).
TEST(ArchiveReaderTest, DamagedArchivesFailCleanly) {
  std::vector<lmarc::MemoryItem> items = {{"a.txt", Bytes("hello hello hello hello")},
                                          {"d\\b.bin", lmtest::PatternBytes(300, 4)},
                                          {"d\\e\\c.txt", Bytes("cc")}};
  std::vector<uint8_t> good;
  ASSERT_EQ(lmarc::BuildArchive(items, {}, &good), "");
  auto exercise = [](std::vector<uint8_t> image) {
    ArchiveContext context;
    ArchiveInitContext(&context);
    if (ArchiveOpenMemory(&context, image.data(), static_cast<uint32_t>(image.size()), nullptr) !=
        0)
      return;
    std::vector<lmarc::ArchiveItem> found;
    lmarc::WalkArchive(&context, &found);
    for (const auto& item : found) {
      ArchivedStream stream;
      if (item.folder || ArchivedOpenEntry(&stream, &context, item.entry, 0) != 0) continue;
      std::vector<uint8_t> data(4096);
      while (ArchivedRead(&stream, data.data(), static_cast<uint32_t>(data.size())) > 0) {}
      ArchivedClose(&stream);
    }
    FindFileInfo info;
    if (ArchiveSearch* search = ArchiveFindFirst(&context, "d\\*", &info)) {
      while (ArchiveFindNext(search, &info) == 0) {}
      LmLib::TrackedFree(search);
    }
    ArchiveFindEntry(&context, "d\\e\\c.txt");
    ArchiveClose(&context);
  };
  unsigned char key[kArchiveKeySize];
  ArchiveDeriveKey(nullptr, key);
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> image = good;
      image[at] ^= flip;
      exercise(image);
    }
  }
  for (size_t size = 0; size < good.size(); ++size) {
    exercise(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)));
  }
}

}  // namespace
