#include "base/fixed_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovaha {

SysPath::SysPath(const char *fixed) {
#ifdef KOVAHA_TESTING_BUILD
  const char *root = std::getenv(kSandboxRootVariable);
  if (root == nullptr || root[0] == '\0') {
    // A testing build must never touch the machine's own files.
    std::fprintf(stderr, "kovaha testing build: %s is not set\n", kSandboxRootVariable);
    std::abort();
  }
  std::snprintf(buf_, sizeof buf_, "%s%s", root, fixed);
#else
  std::snprintf(buf_, sizeof buf_, "%s", fixed);
#endif
}

}  // namespace kovaha
