// SPDX-License-Identifier: LGPL-2.1-or-later
// Field splitting and white-space trimming. White space is what isspace() says, so line
// ends read with fgets or getline go too.
#include <ctype.h>
#include <limits.h>
#include <string.h>

#include <string>

#include "base/no_throw.h"
#include "kovacore.h"

using kovaha::NoThrow;

namespace {

bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// The bounds [*begin, *end) of s without surrounding white space.
void TrimmedBounds(const char *s, const char **begin, const char **end) {
  const char *b = s;
  while (*b != '\0' && IsSpace(*b)) ++b;
  const char *e = b + strlen(b);
  while (e > b && IsSpace(e[-1])) --e;
  *begin = b;
  *end = e;
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBStrSep(const char *s, const char *sep, PKVSZLIST *list) {
  if (s == nullptr || sep == nullptr || list == nullptr) return -1;
  return NoThrow(-1, [&] {
    int count = 0;
    const char *p = s;
    while (*p != '\0') {
      size_t len = strcspn(p, sep);
      if (len > 0) {
        if (KVLIBSzListPush(list, std::string(p, len).c_str()) != 0) return -1;
        ++count;
      }
      p += len;
      if (*p != '\0') ++p;
    }
    return count;
  });
}

KVLIB_EXPORT int KVLIBStrTrim(const char *src, char *dst, int /*flags*/) {
  if (src == nullptr || dst == nullptr) return -1;
  const char *begin;
  const char *end;
  TrimmedBounds(src, &begin, &end);
  size_t len = static_cast<size_t>(end - begin);
  memmove(dst, begin, len);  // dst may be src itself
  dst[len] = '\0';
  return len > INT_MAX ? INT_MAX : static_cast<int>(len);
}

KVLIB_EXPORT int KVLIBStrTrimSpace(char *s, int flags) { return KVLIBStrTrim(s, s, flags); }

}  // extern "C"
