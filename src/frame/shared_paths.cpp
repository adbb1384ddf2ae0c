// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/shared_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "base/atomic_rewrite.h"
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
  struct stat st;
  const bool there = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  if (!OpenOrCreateTrusted(dir, name, O_WRONLY, kMarkerMode).valid()) return -1;
  // A new marker is a new name in the folder: synced, or a crash could lose it after the
  // call said it was there, or keep a removal that came after it without it.
  if (!there) (void)(dir == AT_FDCWD ? SyncFolder(FolderOf(name)) : SyncFolder(dir));
  return 0;
}

}  // namespace kovaha
