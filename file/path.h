#pragma once
// Path helpers shared by the stream sets: full paths, temporary files, file times.
#include <cstdint>

#include "file/stream.h"
#include "platform/file.h"

namespace LmLib {

// Turns path into a full path in out (260 bytes). currentDirectory null: the installed
// GetDirectory is asked. Returns 0, or −1 with out empty when the result does not fit.
int MakeAbsolutePath(const char* path, char* out, const char* currentDirectory);
// As above with an explicit output size; upperCase 1 also upper-cases ASCII letters outside
// double-byte characters (the archive layer's form).
int MakeAbsolutePathBounded(const char* path, char* out, uint32_t outSize,
                            const char* currentDirectory, int upperCase);

// Creates a new empty file "tmp…" in the temporary folder, open for writing without sharing.
// out (260 bytes, may be null) receives its path. Null on failure, out untouched.
PlatformFile MakeTempFile(char* out);

// A platform file time (100-ns units since 1601, UTC) as local calendar fields; zeros when it
// cannot be converted (then -1; 0 when it was).
int FileTimeToDateTime(uint64_t fileTime, DateTimeRecord* out);

}  // namespace LmLib
