// Writes the seed corpora of the file fuzz targets with the archive tool's own writer:
//   file_fuzz_seeds OUTPUT_FOLDER  → OUTPUT_FOLDER/archive/*.lma and OUTPUT_FOLDER/lz/*.lz
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lmarc/archive_writer.h"
#include "tools/lmarc/lz_encode.h"

// Writes the bytes as one file; a path that cannot be opened is only reported on stderr, so the
// run goes on. fopen makes no folders, so OUTPUT_FOLDER/archive and OUTPUT_FOLDER/lz must already
// exist.
static void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return;
  }
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

static std::vector<uint8_t> Text(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i % 17) + " text text\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Linear congruential bytes from a fixed seed, taking bits 16 to 23 of each state, so every run
// writes the same seeds that resist compression.
static std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t x = 12345;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  return data;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: file_fuzz_seeds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  std::vector<lmarc::MemoryItem> tree = {
      {"a.txt", Text(40)},    {"dir\\b.bin", Noise(300)},        {"dir\\sub\\c.txt", Text(5)},
      {"dir\\empty.txt", {}}, {"\x95\\\\\x83\x61.txt", Text(3)}, {"dir\\folder", {}, true},
  };
  const struct {
    const char* name;
    uint32_t version;
    bool compress;
  } kinds[] = {{"v4", 4, true},
               {"v4-stored", 4, false},
               {"v3", 3, true},
               {"v1", 1, false},
               {"v0", 0, false}};
  for (const auto& kind : kinds) {
    lmarc::PackOptions options;
    options.version = kind.version;
    options.compress = kind.compress;
    std::vector<uint8_t> image;
    // A non-empty result from BuildArchive ends the program with status 1, and no later archive is
    // written.
    if (!lmarc::BuildArchive(tree, options, &image).empty()) return 1;
    Save(out + "/archive/" + kind.name + ".lma", image);
  }
  std::vector<uint8_t> one;
  lmarc::BuildArchive({{"x", Text(100)}}, {}, &one);
  Save(out + "/archive/single.lma", one);
  // The empty block and the 5000-byte run of one value give the encoder its edge cases as seeds.
  const std::vector<std::vector<uint8_t>> blocks = {
      Text(50), Noise(64), std::vector<uint8_t>(5000, 7), Text(1), {}};
  int n = 0;
  for (const auto& data : blocks) {
    Save(out + "/lz/block" + std::to_string(n++) + ".lz",
         lmarc::LzEncode(data.data(), data.size()));
  }
  return 0;
}
