// Full paths and temporary files.
#include "file/path.h"

#include <cstring>

#include "core/text.h"
#include "platform/directory.h"

namespace LmLib {

namespace {

// Both slash forms count as separators when reading, but the builder below only ever writes a
// backslash, so results always use backslashes.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A bounded text under construction; overflow is remembered rather than written.
struct PathBuilder {
  char* out;
  uint32_t capacity;
  uint32_t length;
  bool overflow;

  // Keeps room for the terminator: with capacity 260 and length 250, a count of 10 overflows (260
  // >= 260) while 9 fits. On overflow nothing is written; later appends still test their own size,
  // so the flag is only checked once at the end.
  void Append(const char* text, uint32_t count) {
    if (length + count >= capacity) {
      overflow = true;
      return;
    }
    memcpy(out + length, text, count);
    length += count;
    out[length] = 0;
  }
  // at must not exceed length; the terminator is rewritten so out stays a valid string.
  void Truncate(uint32_t at) {
    length = at;
    out[length] = 0;
  }
};

// Removes the last component, stepping over double-byte characters whole and never past a
// drive colon.
void DropLastComponent(PathBuilder* path, int charSet) {
  // -1 means no separator was seen; a signed long lets it be compared with the threshold below.
  long lastSeparator = -1;
  for (uint32_t i = 0; i < path->length; ++i) {
    // A lead byte swallows its trail byte, so a trail byte equal to '\\' is never taken for a
    // separator; a lead byte in the last position counts as a single byte.
    if (IsLeadByte(static_cast<unsigned char>(path->out[i]), charSet) && i + 1 < path->length) {
      ++i;
    } else if (IsSeparator(path->out[i])) {
      lastSeparator = static_cast<long>(i);
    }
  }
  const bool drive = path->length >= 2 && path->out[1] == ':';
  // Example: "C:\A\B" has its last separator at 4 and becomes "C:\A"; "C:\A" (separator at 2, not
  // below 2) becomes "C:"; "C:" has none and stays "C:".
  if (lastSeparator >= (drive ? 2 : 0)) {
    path->Truncate(static_cast<uint32_t>(lastSeparator));
  } else if (drive) {
    path->Truncate(2);
  } else {
    path->Truncate(0);
  }
}

void UpperCase(char* text, int charSet) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
    if (IsLeadByte(*p, charSet) && p[1] != 0) {
      ++p;
    } else if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<unsigned char>(*p - 'a' + 'A');
    }
  }
}

// Length of text without its trailing separators; a "\\" that ends a double-byte character is
// part of the name, not a separator.
uint32_t WithoutTrailingSeparators(const char* text, int charSet) {
  // length marks the end of the last non-separator byte: "C:\DIR\\" gives 6 ("C:\DIR") and "C:\"
  // gives 2.
  uint32_t length = 0;
  uint32_t i = 0;
  while (text[i] != 0) {
    if (IsLeadByte(static_cast<unsigned char>(text[i]), charSet) && text[i + 1] != 0) {
      i += 2;
      length = i;
    } else {
      if (!IsSeparator(text[i])) length = i + 1;
      ++i;
    }
  }
  return length;
}

// Chooses the root of path and returns how many of its bytes it took.
uint32_t StartRoot(PathBuilder* out, const char* path, const char* current, int charSet) {
  // A double leading separator writes a single backslash; the first component's own "\\" supplies
  // the second, so "\\srv\x" comes out as "\\srv\x".
  if (IsSeparator(path[0]) && IsSeparator(path[1])) {
    out->Append("\\", 1);
    return 2;
  }
  // A single leading separator means the root of the current drive: the first two bytes of the
  // current directory, such as "C:".
  if (IsSeparator(path[0])) {
    out->Append(current, strlen(current) >= 2 ? 2 : static_cast<uint32_t>(strlen(current)));
    return 1;
  }
  // A drive path keeps its own drive and never uses the current directory, whether or not a
  // separator follows the colon.
  if (path[0] != 0 && path[1] == ':') {
    out->Append(path, 2);
    return IsSeparator(path[2]) ? 3 : 2;
  }
  // A relative path starts from the current directory without its trailing separators and consumes
  // none of path.
  out->Append(current, WithoutTrailingSeparators(current, charSet));
  return 0;
}

}  // namespace

int MakeAbsolutePathBounded(const char* path, char* out, uint32_t outSize,
                            const char* currentDirectory, int upperCase) {
  // An output size of zero cannot even hold the terminator.
  if (outSize == 0) return -1;
  char current[1024];
  if (currentDirectory == nullptr) {
    current[0] = 0;
    StreamGetDirectory(current);
    // The directory text is cut to at most 259 bytes, the size getDirectory promises to fill.
    current[259] = 0;
    currentDirectory = current;
  }
  const int charSet = LibraryCharSet();
  PathBuilder builder{out, outSize, 0, false};
  out[0] = 0;
  // A null path yields the current directory exactly as given, with no dot handling or stripping.
  if (path == nullptr) {
    builder.Append(currentDirectory, static_cast<uint32_t>(strlen(currentDirectory)));
  } else {
    uint32_t i = StartRoot(&builder, path, currentDirectory, charSet);
    // Example: current "C:\X" and path "a\.\..\b" give "C:\X\a", skip ".", drop "\a" on "..", then
    // append to reach "C:\X\b".
    while (path[i] != 0) {
      const uint32_t start = i;
      while (path[i] != 0 && !IsSeparator(path[i])) {
        i += (IsLeadByte(static_cast<unsigned char>(path[i]), charSet) && path[i + 1] != 0) ? 2 : 1;
      }
      const uint32_t length = i - start;
      if (path[i] != 0) ++i;
      // Empty components from doubled separators are skipped, like ".".
      if (length == 0 || (length == 1 && path[start] == '.')) continue;
      if (length == 2 && path[start] == '.' && path[start + 1] == '.') {
        DropLastComponent(&builder, charSet);
        continue;
      }
      builder.Append("\\", 1);
      builder.Append(path + start, length);
    }
  }
  if (builder.overflow) {
    out[0] = 0;
    return -1;
  }
  if (upperCase) UpperCase(out, charSet);
  return 0;
}

int MakeAbsolutePath(const char* path, char* out, const char* currentDirectory) {
  // Callers give 260 bytes. A longer result is refused (out empty) rather than cut, since a cut
  // path would name another file.
  return MakeAbsolutePathBounded(path, out, 260, currentDirectory, 0);
}

PlatformFile MakeTempFile(char* out) {
  char folder[256];
  char name[260];
  char full[260];
  char native[1024];
  if (PlatformGetTempFolder(folder, sizeof(folder)) == 0) return nullptr;
  size_t length = strlen(folder);
  // The folder must end in a separator before the name is made; if there is no room for one, the
  // call fails.
  if (length == 0 || !IsSeparator(folder[length - 1])) {
    if (length + 1 >= sizeof(folder)) return nullptr;
    folder[length] = '\\';
    folder[length + 1] = 0;
  }
  if (!PlatformMakeTempName(folder, "tmp", name)) return nullptr;
  if (MakeAbsolutePathBounded(name, full, sizeof(full), nullptr, 0) != 0) return nullptr;
  if (!PlatformNativePath(full, native, sizeof(native))) return nullptr;
  // Any file already at that name is removed so that the create-new open does not meet an existing
  // file.
  PlatformFileDelete(native);
  PlatformFile file = PlatformFileOpen(native, kFileCreateNew);
  if (file == nullptr) return nullptr;
  // out gets the library form of the path, not the native one, and only once the file is open.
  if (out != nullptr) memcpy(out, full, strlen(full) + 1);
  return file;
}

}  // namespace LmLib
