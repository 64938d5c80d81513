// The archived read path as the archive-aware layer uses it: the archive is a file on disk,
// opened with its tables only; each entry is opened with its own native stream, decompressed or
// read in pieces (synchronously and asynchronously), with seeks in between.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file/archive_layer.h"
#include "fuzz/file/walk.h"

static std::string ArchivePath() {
  static std::string path = "fuzz-archive-" + std::to_string(getpid()) + ".lma";
  return path;
}

static void ReadEntry(LmLib::ArchiveContext* context, const std::string& path, int async) {
  LmLib::ArchivedStream stream;
  if (LmLib::ArchivedOpen(&stream, context, path.c_str(), async) != 0) return;
  std::vector<uint8_t> buffer(3001);
  for (int round = 0; round < 64; ++round) {
    const uint32_t got =
        LmLib::ArchivedRead(&stream, buffer.data(), static_cast<uint32_t>(buffer.size()));
    while (!LmLib::ArchivedIsIdle(&stream)) {}
    if (got == 0) break;
    if (round == 2) LmLib::ArchivedSeek(&stream, -5000, 1);
    if (round == 5) LmLib::ArchivedSeek(&stream, 7, 2);
  }
  LmLib::ArchivedClose(&stream);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  FILE* file = fopen(ArchivePath().c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  LmLib::ArchiveContext context;
  LmLib::ArchiveInitContext(&context);
  if (LmLib::ArchiveOpenFile(&context, ArchivePath().c_str(), nullptr) != 0) return 0;
  std::set<uint32_t> seen;
  int files = 0;
  filefuzz::Walk(&context, "", 0, &seen, [&](const std::string& path) {
    if (++files > 16) return;
    ReadEntry(&context, path, files & 1);
  });
  LmLib::ArchiveClose(&context);
  return 0;
}
