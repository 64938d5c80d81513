// The main of a fuzz target's replay program (the host build links it in place of libFuzzer):
// feeds every file of the folders given to the target, one at a time, as libFuzzer would, and
// checks for leaks after each, so a failure names the input that caused it.
//   <target>_replay SEED_FOLDER [CRASH_FOLDER...]
// The seed folder must hold at least one file: a replay of nothing would pass whatever the
// target does. The other folders (inputs that once crashed the target) may be absent.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/leak_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> FilesIn(const std::string& folder, bool* found) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  *found = dir != nullptr;
  if (!dir) return files;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name[0] == '.') continue;  // .complete stamps and the like
    files.push_back(folder + "/" + name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes->insert(bytes->end(), chunk, chunk + got);
  fclose(file);
  return true;
}

// Runs one input from a block of exactly its size, so that a read past its end is caught.
bool Replay(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(path, &bytes)) {
    fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  if (fuzzreplay::LeakCheck() != 0) {
    fprintf(stderr, "replay: %s leaked memory\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s SEED_FOLDER [CRASH_FOLDER...]\n", argv[0]);
    return 2;
  }
  int inputs = 0, failed = 0;
  for (int i = 1; i < argc; ++i) {
    bool found = false;
    const std::vector<std::string> files = FilesIn(argv[i], &found);
    if (i == 1 && files.empty()) {
      fprintf(stderr, "replay: no seeds in %s\n", argv[i]);
      return 1;
    }
    for (const std::string& file : files) {
      ++inputs;
      if (!Replay(file)) ++failed;
    }
    printf("replay: %s: %zu inputs\n", argv[i], files.size());
  }
  printf("replay: %d inputs, %d failed\n", inputs, failed);
  return failed == 0 ? 0 : 1;
}
