// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/shared_paths.h"

#include <fcntl.h>

#include "base/fixed_paths.h"

namespace kovaha {

namespace {

constexpr mode_t kHaFolderMode = 0755;
// Readable by the package's programs of every user, as the markers always were; only the
// owner may write them.
constexpr mode_t kMarkerMode = 0644;

}  // namespace

UniqueFd OpenHaFolder(bool create) {
  const SysPath path(kPathLockDir);
  return create ? OpenOrCreateTrustedFolder(path, kHaFolderMode) : OpenTrustedFolder(path);
}

int TouchMarkerFile(int dir, const char *name) {
  return TouchTrusted(dir, name, kMarkerMode) ? 0 : -1;
}

}  // namespace kovaha
