// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/fixed_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovaha {

const char kOperationLockGroup[] = KOVAHA_LOCK_GROUP;

// A role query builds a dozen of these: a plain copy, no formatting and no zero-fill of the
// buffer beyond the terminator.
SysPath::SysPath(const char *fixed) {
  size_t used = 0;
#ifdef KOVAHA_TESTING_BUILD
  // Read at every use: each test case may have a root of its own.
  const char *root = std::getenv(kSandboxRootVariable);
  if (root == nullptr || root[0] == '\0') {
    // A testing build must never touch the machine's own files.
    std::fprintf(stderr, "kovaha testing build: %s is not set\n", kSandboxRootVariable);
    std::abort();
  }
  used = std::strlen(root);
  if (used + std::strlen(fixed) >= sizeof buf_) {
    // A cut path would name some other file, outside the sandbox's own.
    std::fprintf(stderr, "kovaha testing build: %s is too long for %s\n", kSandboxRootVariable, fixed);
    std::abort();
  }
  std::memcpy(buf_, root, used);
#endif
  const size_t length = strnlen(fixed, sizeof buf_ - 1 - used);
  std::memcpy(buf_ + used, fixed, length);
  buf_[used + length] = '\0';
}

}  // namespace kovaha
