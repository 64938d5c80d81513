/*
 * Lists and extracts LMA archives by walking the open archive's folder records into a flat list of
 * items, folders ahead of their contents. Each item is then either printed or recreated under an
 * output folder. WalkArchive starts at directory offset 0 and recurses through WalkFolder, sharing
 * a visited set and a depth count so damaged tables end with a message rather than a loop.
 * Extraction checks each entry's last name component with SafeEntryName and, off Windows, refuses
 * targets that already exist as symbolic links. Each public entry point opens and closes its own
 * ArchiveContext.
 */
#include "tools/lmarc/archive_reader.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "core/text.h"
#include "file/archive_layer.h"
#include "file/archive_table.h"
#include "platform/directory.h"
#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace lmarc {

namespace {

// Upper bound on collected items, so a damaged table with huge counts stops with a message.
constexpr size_t kMaxItems = 10000000;

// Reads the original-case name, at most units*4 bytes and stopping at the first zero byte; e.g.
// units 2 allows 8 bytes, so "a.txt" followed by zeros yields "a.txt".
std::string NameOf(const LmLib::ArchiveNameView& view) {
  std::string name;
  for (uint32_t i = 0; i < view.units * 4 && view.original[i] != 0; ++i) {
    name += static_cast<char>(view.original[i]);
  }
  return name;
}

// Appends each entry of the folder at dirOffset in table order, recursing into a subfolder right
// after appending it, so every folder precedes its contents. The first error stops the whole walk,
// and items gathered so far stay in the vector.
std::string WalkFolder(LmLib::ArchiveContext* context, uint32_t dirOffset,
                       const std::string& prefix, std::set<uint32_t>* visited,
                       std::vector<ArchiveItem>* items, int depth) {
  if (depth > 256) return "damaged archive: folders nested too deeply";
  // A directory offset seen before means a cycle: insert reports false for a repeat.
  if (!visited->insert(dirOffset).second) return "damaged archive: a folder contains itself";
  const unsigned char* dir = LmLib::ArchiveDirRecord(context, dirOffset);
  if (dir == nullptr) return "damaged archive: folder record out of range";
  const uint32_t count = LmLib::ArchiveRead32(dir + 8);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = LmLib::ArchiveEntryAt(context, dir, i);
    if (entry == nullptr) return "damaged archive: entry out of range";
    if (items->size() >= kMaxItems) return "damaged archive: too many entries";
    ArchiveItem item;
    item.entry = entry;
    LmLib::ArchiveDecodeEntry(context, entry, &item.fields);
    LmLib::ArchiveNameView view;
    if (!LmLib::ArchiveNameAt(context, item.fields.nameOffset, &view)) {
      return "damaged archive: name out of range";
    }
    const std::string name = NameOf(view);
    item.name = name;
    item.path = prefix.empty() ? name : prefix + "\\" + name;
    item.folder = (item.fields.attributes & LmLib::kArchiveFolderBit) != 0;
    items->push_back(item);
    if (item.folder) {
      std::string error =
          WalkFolder(context, item.fields.dataPos, item.path, visited, items, depth + 1);
      if (!error.empty()) return error;
    }
  }
  return "";
}

bool PlatformLead(unsigned char byte) {
#ifdef _WIN32
  return IsDBCSLeadByte(byte) != 0;
#else
  return LmLib::IsLeadByte(byte, 1) != 0;  // the POSIX path layer reads names as Shift-JIS
#endif
}

// Compares the part before the first dot, uppercased and with trailing spaces dropped, against
// reserved device names. For example, "com1 .txt" gives the base "COM1", which matches the
// COM-plus-digit rule.
bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : devices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// Off Windows, returns false only when the path already exists as a symbolic link; a path that
// cannot be converted or does not yet exist passes. On Windows it always returns true.
bool SafeDiskPath(const std::string& path) {
#ifndef _WIN32
  // An existing link inside the output folder could lead a write elsewhere.
  struct stat info;
  char native[4096];
  if (LmLib::PlatformNativePath(path.c_str(), native, sizeof(native)) &&
      lstat(native, &info) == 0 && S_ISLNK(info.st_mode)) {
    return false;
  }
#endif
  return true;
}

}  // namespace

// Starts at the root record at offset 0 with an empty prefix, so top-level paths carry no leading
// separator.
std::string WalkArchive(LmLib::ArchiveContext* context, std::vector<ArchiveItem>* items) {
  std::set<uint32_t> visited;
  return WalkFolder(context, 0, "", &visited, items, 0);
}

bool SafeEntryName(const std::string& name, int charSet) {
  if (name.empty() || name == "." || name == ".." || IsDeviceName(name)) return false;
  const unsigned char last = static_cast<unsigned char>(name.back());
  if (last == '.' || last == ' ') return false;  // Windows drops them: two names could meet
  // Walk the name with both readings of double-byte characters; where they disagree about
  // which byte starts a character, a separator could hide in one of them.
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A lead byte at the very end counts as a single byte in both readings, so it is then checked
    // as a plain character.
    const bool archiveLead = LmLib::IsLeadByte(c, charSet) && i + 1 < name.size();
    const bool platformLead = PlatformLead(c) && i + 1 < name.size();
    if (archiveLead != platformLead) return false;
    if (archiveLead) {
      i += 2;
      continue;
    }
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|') {
      return false;
    }
    ++i;
  }
  return true;
}

// A walk error still leaves the listing of every item read before it; the message is returned
// after the context is closed.
std::string ListArchive(const std::string& archive, const std::string& key, std::string* listing) {
  LmLib::ArchiveContext context;
  LmLib::ArchiveInitContext(&context);
  if (LmLib::ArchiveOpenFile(&context, archive.c_str(), key.empty() ? nullptr : key.c_str()) != 0) {
    return "not an LMA archive, damaged, or keyed with another key: " + archive;
  }
  std::vector<ArchiveItem> items;
  std::string error = WalkArchive(&context, &items);
  char line[64];
  for (const ArchiveItem& item : items) {
    if (item.folder) {
      // Folders show <dir> in place of the sizes and end with a backslash.
      snprintf(line, sizeof(line), "%10s %10s  ", "<dir>", "");
      *listing += line + item.path + "\\\n";
      continue;
    }
    // kArchiveStored marks an uncompressed entry rather than a size, so stored entries show their
    // size in both columns.
    const bool stored = item.fields.compressedSize == LmLib::kArchiveStored;
    snprintf(line, sizeof(line), "%10u %10u  ", item.fields.size,
             stored ? item.fields.size : item.fields.compressedSize);
    *listing += line + item.path + "\n";
  }
  LmLib::ArchiveClose(&context);
  return error;
}

// Creates target only if it does not already exist and copies the decoded stream in 1 MiB chunks.
// A total that differs from the recorded size is reported as short data; e.g. 3000000 bytes take
// reads of 1048576, 1048576 and 902848.
static std::string ExtractFile(LmLib::ArchiveContext* context, const ArchiveItem& item,
                               const std::string& target) {
  LmLib::ArchivedStream stream;
  if (LmLib::ArchivedOpenEntry(&stream, context, item.entry, 0) != 0) {
    return "damaged entry (data out of range or not decodable): " + item.path;
  }
  LmLib::PlatformFile file = LmLib::PlatformFileOpen(target.c_str(), LmLib::kFileCreateNew);
  if (file == nullptr) {
    LmLib::ArchivedClose(&stream);
    return "cannot create (exists already?) " + target;
  }
  std::vector<unsigned char> buffer(1 << 20);
  std::string error;
  uint64_t written = 0;
  for (;;) {
    const uint32_t got =
        LmLib::ArchivedRead(&stream, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (got == 0) break;
    if (LmLib::PlatformFileWrite(file, buffer.data(), got) != got) {
      error = "cannot write " + target;
      break;
    }
    written += got;
  }
  if (error.empty() && written != item.fields.size)
    error = "damaged entry (short data): " + item.path;
  LmLib::PlatformFileClose(file);
  LmLib::ArchivedClose(&stream);
  return error;
}

// Creates the output folder, then handles items in walk order, so each parent folder exists before
// anything inside it. The first failure stops extraction, and *files is increased only for files
// written in full.
std::string ExtractArchive(const std::string& archive, const std::string& folder,
                           const std::string& key, uint64_t* files) {
  LmLib::ArchiveContext context;
  LmLib::ArchiveInitContext(&context);
  if (LmLib::ArchiveOpenFile(&context, archive.c_str(), key.empty() ? nullptr : key.c_str()) != 0) {
    return "not an LMA archive, damaged, or keyed with another key: " + archive;
  }
  std::vector<ArchiveItem> items;
  std::string error = WalkArchive(&context, &items);
  if (error.empty() && !LmLib::PlatformCreateDirectory(folder.c_str())) {
    error = "cannot create " + folder;
  }
  for (size_t i = 0; error.empty() && i < items.size(); ++i) {
    const ArchiveItem& item = items[i];
    // Every component was checked when its folder was reached; only the last one is new.
    if (!SafeEntryName(item.name, context.charSet)) {
      error = "refusing an entry name that could leave the output folder: " + item.path;
      break;
    }
    // Item paths use a backslash between components, and the target joins them under folder the
    // same way.
    const std::string target = folder + "\\" + item.path;
    if (!SafeDiskPath(target)) {
      error = "refusing to write through a link: " + target;
    } else if (item.folder) {
      if (!LmLib::PlatformCreateDirectory(target.c_str())) error = "cannot create " + target;
    } else {
      error = ExtractFile(&context, item, target);
      if (error.empty()) ++*files;
    }
  }
  LmLib::ArchiveClose(&context);
  return error;
}

}  // namespace lmarc
