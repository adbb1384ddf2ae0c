// SPDX-License-Identifier: LGPL-2.1-or-later
#include "run/sandbox_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fixed_paths.h"

namespace kovahactl {

// In a testing build, checks the sandbox root variable step by step and returns the first problem
// found, or an empty string when there is none; other builds skip the checks.
std::string SandboxRootProblem() {
#ifdef KOVAHA_TESTING_BUILD
  const std::string variable = kovaha::kSandboxRootVariable;
  const char *root = std::getenv(kovaha::kSandboxRootVariable);
  if (root == nullptr || root[0] == '\0')
    return variable +
           " is not set: this testing build keeps every path of the library under that folder "
           "(e.g. " +
           variable + "=$(mktemp -d))";
  const std::string folder = root;
  if (folder[0] != '/') return variable + "=" + folder + " is not an absolute path";
  struct stat st;
  // stat follows symbolic links, so a link to a folder passes the folder check below.
  if (stat(root, &st) != 0) return variable + "=" + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return variable + "=" + folder + " is not a folder";
#endif
  return "";
}

}  // namespace kovahactl
