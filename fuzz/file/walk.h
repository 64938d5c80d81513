#pragma once
// Walks every folder of an open archive the way a program would: listings, folder changes and
// entry lookups by the names the listings report.
#include <set>
#include <string>

#include "core/memory.h"
#include "file/archive.h"

namespace filefuzz {

template <typename EachFile>
void Walk(LmLib::ArchiveContext* context, const std::string& folder, int depth,
          std::set<uint32_t>* seen, EachFile each) {
  if (depth > 8 || !seen->insert(context->currentDir).second) return;
  LmLib::FindFileInfo info;
  LmLib::ArchiveSearch* search = LmLib::ArchiveFindFirst(context, "*", &info);
  if (search == nullptr) return;
  int items = 0;
  do {
    const std::string name = info.name;
    if (name == "." || name == ".." || ++items > 200) continue;
    if (info.isDirectory) {
      const uint32_t here = context->currentDir;
      if (LmLib::ArchiveChangeDir(context, name.c_str(), 1) == 0) {
        Walk(context, folder + name + "\\", depth + 1, seen, each);
        LmLib::ArchiveChangeDir(context, "..", 1);
      }
      context->currentDir = here;
    } else {
      each(folder + name);
    }
  } while (LmLib::ArchiveFindNext(search, &info) == 0);
  LmLib::TrackedFree(search);
}

}  // namespace filefuzz
