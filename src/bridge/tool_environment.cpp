// SPDX-License-Identifier: LGPL-2.1-or-later
// PATH and OCF_ROOT as the main library's tools and resource agents expect them.
#include <errno.h>
#include <stdlib.h>

#include <string>

#include "base/no_throw.h"
#include "frame/halog.h"
#include "kovaha_bridge.h"

static constexpr char kLogUnit[] = "ha";

namespace {

// Values handed to other programs through the environment, not paths this library opens:
// they are the same in every build.
constexpr char kOcfRoot[] = "/usr/kova/kovaha/lib/ocf/";

// The directories put in front, each tested with its trailing colon, in the order they are
// put in front (so the last one ends up first).
constexpr const char *kPathPrefixes[] = {"/usr/kova/kovaha/sbin:", "/usr/kova/kovaha/bin:", "/usr/bin:"};
constexpr char kPathSuffix[] = ":/usr/local/bin";

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// Substring tests on purpose: an element present without its colon (a PATH ending in
// /usr/bin) is put in front once more, which is harmless.
std::string ExtendedPath(const char *current) {
  std::string path = current != nullptr ? current : "";
  for (const char *prefix : kPathPrefixes) {
    if (Contains(path, prefix)) continue;
    // An empty PATH must not gain an empty element (the current directory).
    path = path.empty() ? std::string(prefix, std::char_traits<char>::length(prefix) - 1) : prefix + path;
  }
  if (!Contains(path, kPathSuffix)) path += kPathSuffix;
  return path;
}

}  // namespace

static int HAEnvPathInitUnguarded(void) {
  std::string path = ExtendedPath(getenv("PATH"));
  if (setenv("PATH", path.c_str(), 1) != 0) {
    HA_LOG_ERRNO_TEXT(errno);
    return -1;
  }
  if (setenv("OCF_ROOT", kOcfRoot, 1) != 0) {
    HA_LOG_ERRNO_TEXT(errno);
    return -1;
  }
  return 0;
}

int HAEnvPathInit(void) {
  return kovaha::NoThrow(-1, [&] { return HAEnvPathInitUnguarded(); });
}
