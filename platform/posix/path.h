#pragma once
// Library paths use "\" and the system code page; POSIX wants "/". Trail bytes of double-byte
// characters may be 0x5C, so only separators outside such characters are turned round.
#include <string>

namespace LmLib {

std::string PosixPath(const char* path);

}  // namespace LmLib
