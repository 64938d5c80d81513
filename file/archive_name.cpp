// Name normalisation and wildcard matching for archive lookups.
#include "core/text.h"
#include "file/archive.h"

namespace LmLib {

// Copies one path component, up to a separator or the terminator, into out: ASCII letters are
// upper-cased and double-byte characters of charSet pass unchanged. It then zero-pads to the next
// multiple of 4 and returns the 16-bit sum of the name bytes, or −1 when out is too small or the
// padded length over 4 exceeds 0xFFFF. Example: "ab" gives "AB\0\0", length 4, sum 65+66=131.
int ArchiveNormalizeName(const char* name, unsigned char* out, uint32_t outSize, int charSet,
                         uint32_t* outLength, uint32_t* consumed) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(name);
  uint32_t i = 0, o = 0, sum = 0;
  while (in[i] != 0 && in[i] != '\\' && in[i] != '/') {
    // A lead byte just before the terminator has no trail byte, so it is taken as a single byte.
    if (IsLeadByte(in[i], charSet) && in[i + 1] != 0) {
      if (o + 2 >= outSize) return -1;
      out[o++] = in[i];
      out[o++] = in[i + 1];
      sum += in[i] + in[i + 1];
      i += 2;
      continue;
    }
    unsigned char c = in[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (o + 1 >= outSize) return -1;
    out[o++] = c;
    sum += c;
  }
  // There is always at least one zero byte: a 4-byte name such as "ABCD" pads to 8, not 4.
  const uint32_t padded = (o / 4 + 1) * 4;
  if (padded > outSize || padded / 4 > 0xFFFF) return -1;
  while (o < padded) out[o++] = 0;
  *outLength = padded;
  if (consumed != nullptr) *consumed = i;
  return static_cast<int>(sum & 0xFFFF);
}

static bool Lead(const unsigned char* p, int charSet) {
  return IsLeadByte(*p, charSet) && p[1] != 0;
}

// Returns 0 on a match and −1 otherwise. '?' consumes exactly one byte of the name, even the lead
// byte of a double-byte character. A star jumps to the first later occurrence of the next pattern
// character. Example: "*b" against "abcb" stops at the first 'b', leaves "cb" unmatched, and
// fails.
int ArchiveWildcardMatch(const char* name, const char* pattern, const ArchiveContext* context) {
  const int charSet = context != nullptr ? context->charSet : 0;
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  for (;;) {
    // An exhausted pattern matches only an exhausted name.
    if (*p == 0) return *n == 0 ? 0 : -1;
    if (*n == 0) return -1;
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == 0) return 0;
      // Forward to the first occurrence of the character after the star; no backtracking.
      const uint32_t width = Lead(p, charSet) ? 2 : 1;
      while (*n != 0 && !(n[0] == p[0] && (width == 1 || n[1] == p[1])))
        n += Lead(n, charSet) ? 2 : 1;
      if (*n == 0) return -1;
      n += width;
      p += width;
      continue;
    }
    if (Lead(p, charSet)) {
      if (n[0] != p[0] || n[1] != p[1]) return -1;
      n += 2;
      p += 2;
      continue;
    }
    if (*p != '?' && *p != *n) return -1;
    ++n;
    ++p;
  }
}

}  // namespace LmLib
