// The POSIX side presents the file system the way Wine does: one drive "Z:" for "/", either
// separator accepted, and names matched without regard to ASCII letter case when the exact
// spelling does not exist (the library upper-cases the archive paths it builds).
#include "platform/directory.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace LmLib {

namespace {

// True for a byte in the lead ranges of the system's double-byte code page; the byte after it is
// then a trail byte, which may be a backslash.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// "\" becomes "/", except as the trail byte of a double-byte character.
std::string ToSlashes(const char* path) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    // A lead byte followed by the terminator goes through the else branch alone, so the zero is
    // never stepped over.
    if (IsLead(*p) && p[1]) {
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[1]);
      ++p;
    } else {
      out += *p == '\\' ? '/' : static_cast<char>(*p);
    }
  }
  return out;
}

// lstat does not follow symbolic links, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The spelling of name inside folder, found without regard to ASCII letter case.
bool FindFolded(const std::string& folder, const std::string& name, std::string* found) {
  // An empty folder means the current directory, as for the first part of a relative path. The
  // first entry that compares equal is taken, so with two names differing only in case, readdir's
  // order decides.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool ok = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      *found = entry->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

// Returns path unchanged when it exists as spelled; otherwise rebuilds it part by part, keeping
// each part that exists and replacing the others by a case-insensitive match in the folder built
// so far. Example: /tmp/ABC/x.TXT stored as /tmp/abc/x.txt keeps tmp, turns ABC into abc by a scan
// of /tmp/, then x.TXT into x.txt by a scan of /tmp/abc/.
std::string ResolveCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  std::string out;
  size_t start = 0;
  if (path[0] == '/') {
    out = "/";
    start = 1;
  }
  // The bound is inclusive so the text after the last slash is handled; a trailing slash gives an
  // empty last part, after which start passes the size and the loop ends with the slash kept.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // Empty parts from doubled slashes, and the dot names, are copied as they are.
    if (!part.empty() && part != "." && part != "..") {
      std::string candidate = out + part;
      std::string found;
      // A part with no match is kept as written, so the parts after it are looked for under a
      // folder that does not exist and stay as written too.
      if (!Exists(candidate) && FindFolded(out, part, &found)) part = found;
    }
    out += part;
    if (end < path.size()) out += '/';
    start = end + 1;
  }
  return out;
}

std::string Native(const char* path) {
  std::string slashes = ToSlashes(path);
  // Only a Z: or z: drive is removed, leaving an absolute POSIX path; any other drive prefix stays
  // in the path.
  if (slashes.size() >= 2 && slashes[1] == ':' && (slashes[0] == 'Z' || slashes[0] == 'z')) {
    slashes.erase(0, 2);
  }
  return ResolveCase(slashes);
}

uint64_t ToFileTime(time_t seconds) {
  // Adds the seconds between the Unix epoch and the file-time epoch, then scales seconds to 100-ns
  // units.
  return (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
}

// Windows-style wildcard: "*" any run, "?" any one byte, letters without regard to case.
bool Matches(const char* name, const char* pattern) {
  // An exhausted pattern matches only an exhausted name.
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') {
    while (*pattern == '*') ++pattern;
    if (*pattern == 0) return true;
    // A run of stars is collapsed and a trailing star takes whatever is left; otherwise the rest
    // of the pattern is tried at each later position. Example: *.TXT against read.me.txt fails at
    // read and at .me, then matches at .txt.
    for (const char* rest = name; *rest; ++rest) {
      if (Matches(rest, pattern)) return true;
    }
    // "*.*" style patterns also accept names without a dot, as Windows does.
    return strcmp(pattern, ".*") == 0;
  }
  if (*name == 0) return false;
  // strncasecmp over one byte compares ASCII letters without case; a ? takes any single byte,
  // including half of a double-byte character.
  if (*pattern != '?' && strncasecmp(name, pattern, 1) != 0) return false;
  return Matches(name + 1, pattern + 1);
}

// The state behind a PlatformFind handle: the open directory stream, the folder entries are
// stat'ed in, and the pattern they must match.
struct Search {
  DIR* dir;
  std::string folder;
  std::string pattern;
};

// Reads entries until one matches and its name fits the 260-byte field, then fills data; false
// once the stream is exhausted.
bool NextMatch(Search* search, PlatformFindData* data) {
  while (dirent* entry = readdir(search->dir)) {
    if (!Matches(entry->d_name, search->pattern.c_str())) continue;
    if (strlen(entry->d_name) >= sizeof(data->name)) continue;
    // A null data still consumes the matching entry and only reports that one was there.
    if (data == nullptr) return true;
    struct stat info;
    std::string full = search->folder + "/" + entry->d_name;
    // When stat fails, the entry is reported as a non-folder of size 0 with both times at the Unix
    // epoch.
    if (stat(full.c_str(), &info) != 0) memset(&info, 0, sizeof(info));
    strcpy(data->name, entry->d_name);
    data->attributes = S_ISDIR(info.st_mode) ? kPlatformAttributeDirectory : 0x20;
    data->size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    // POSIX keeps no creation time in stat; the change time is the nearest.
    data->created = ToFileTime(info.st_ctime < info.st_mtime ? info.st_ctime : info.st_mtime);
    data->lastWritten = ToFileTime(info.st_mtime);
    return true;
  }
  return false;
}

}  // namespace

PlatformFind PlatformFindFirst(const char* pattern, PlatformFindData* data) {
  std::string native = Native(pattern);
  size_t cut = native.rfind('/');
  Search* search = new Search;
  // The text before the last slash is the folder and the text after it the pattern; with no slash
  // the current directory is searched, and a slash at position 0 gives the folder /.
  search->folder = cut == std::string::npos ? "." : native.substr(0, cut == 0 ? 1 : cut);
  search->pattern = cut == std::string::npos ? native : native.substr(cut + 1);
  search->folder = ResolveCase(search->folder);
  search->dir = opendir(search->folder.c_str());
  // A search with no first match frees everything and returns null, so a handle that comes back
  // always had a matching entry.
  if (search->dir == nullptr || !NextMatch(search, data)) {
    if (search->dir) closedir(search->dir);
    delete search;
    return nullptr;
  }
  return search;
}

bool PlatformFindNext(PlatformFind find, PlatformFindData* data) {
  return NextMatch(static_cast<Search*>(find), data);
}

bool PlatformFindClose(PlatformFind find) {
  Search* search = static_cast<Search*>(find);
  // Closing null reports failure, the same null a failed PlatformFindFirst returns.
  if (search == nullptr) return false;
  closedir(search->dir);
  delete search;
  return true;
}

uint32_t PlatformGetCurrentDirectory(char* buffer, uint32_t size) {
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return 0;
  std::string out = "Z:";
  // Example: /home/a becomes Z:\home\a, 9 bytes, so size must be at least 10 to hold the
  // terminator as well.
  for (const char* p = cwd; *p; ++p) out += *p == '/' ? '\\' : *p;
  if (out.size() >= size) return 0;
  memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<uint32_t>(out.size());
}

bool PlatformSetCurrentDirectory(const char* path) { return chdir(Native(path).c_str()) == 0; }

uint32_t PlatformGetTempFolder(char* buffer, uint32_t size) {
  const char* folder = getenv("TMPDIR");
  // A TMPDIR that is unset or not absolute is ignored.
  if (folder == nullptr || *folder != '/') folder = "/tmp";
  std::string out = "Z:";
  for (const char* p = folder; *p; ++p) out += *p == '/' ? '\\' : *p;
  if (out.back() != '\\') out += '\\';
  if (out.size() >= size) return 0;
  memcpy(buffer, out.c_str(), out.size() + 1);
  return static_cast<uint32_t>(out.size());
}

bool PlatformMakeTempName(const char* folder, const char* prefix, char* out) {
  std::string native = Native(folder);
  if (!native.empty() && native.back() != '/') native += '/';
  std::string name = native + prefix + "XXXXXX";
  // mkstemp replaces the six X with unique characters and creates the file; it is closed at once
  // so only its name is kept.
  int fd = mkstemp(&name[0]);
  if (fd < 0) return false;
  close(fd);
  std::string library = "Z:";
  for (char c : name) library += c == '/' ? '\\' : c;
  // A name too long for the 260-byte out buffer removes the file just made and fails.
  if (library.size() >= 260) {
    unlink(name.c_str());
    return false;
  }
  memcpy(out, library.c_str(), library.size() + 1);
  return true;
}

bool PlatformNativePath(const char* path, char* out, uint32_t size) {
  std::string native = Native(path);
  if (native.size() >= size) return false;
  memcpy(out, native.c_str(), native.size() + 1);
  return true;
}

bool PlatformFileTimeToLocal(uint64_t fileTime, PlatformCalendar* out) {
  const uint64_t seconds = fileTime / 10000000ull;
  // Times before the Unix epoch are refused; fractions of a second are dropped by the division.
  if (seconds < 11644473600ull) return false;
  time_t unixSeconds = static_cast<time_t>(seconds - 11644473600ull);
  struct tm fields;
  if (localtime_r(&unixSeconds, &fields) == nullptr) return false;
  out->year = fields.tm_year + 1900;
  out->month = fields.tm_mon + 1;
  out->day = fields.tm_mday;
  out->hour = fields.tm_hour;
  out->minute = fields.tm_min;
  out->second = fields.tm_sec;
  return true;
}

bool PlatformCreateDirectory(const char* path) {
  std::string native = Native(path);
  struct stat info;
  // A folder that already exists counts as created; an existing plain file of that name does not.
  return mkdir(native.c_str(), 0755) == 0 ||
         (stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

}  // namespace LmLib
