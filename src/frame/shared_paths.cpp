// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/shared_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"

namespace kovaha {

namespace {

// With the group: root and its members make, enter and lock in the folder, nobody else can;
// what is made in it takes the group (set-group-id folder), whoever made it.
constexpr mode_t kSharedHaFolderMode = S_ISGID | 0770;
// Without it, as it always was: root's, open to every user for reading.
constexpr mode_t kHaFolderMode = 0755;
// Readable by the package's programs of every user, as the markers always were; only the
// owner may write them.
constexpr mode_t kMarkerMode = 0644;

// The group's id by its name, kNoGroup when the machine has no such group (or it cannot be
// read now).
gid_t LookUpGroup(const char *name) {
  struct group entry;
  struct group *found = nullptr;
  for (size_t size = 16384; size <= (1u << 20); size *= 4) {
    char *buf = static_cast<char *>(malloc(size));
    if (buf == nullptr) return kNoGroup;
    const int error = getgrnam_r(name, &entry, buf, size, &found);
    const gid_t gid = error == 0 && found != nullptr ? found->gr_gid : kNoGroup;
    free(buf);
    if (error != ERANGE) return gid;
  }
  return kNoGroup;
}

// Looked up once, as the library is loaded: a group's id does not change while a process
// runs, and the system's group lookup is not safe to enter when an allocation fails (it
// crashes), which a call of ours must survive.
const gid_t kOperationLockGroupId = LookUpGroup(kOperationLockGroup);

}  // namespace

gid_t OperationLockGroup() { return kOperationLockGroupId; }

UniqueFd OpenHaFolder(bool create) {
  const SysPath path(kPathLockDir);
  const gid_t group = OperationLockGroup();
  if (!create) return OpenTrustedFolder(path, group);
  return OpenOrCreateTrustedFolder(path, group == kNoGroup ? kHaFolderMode : kSharedHaFolderMode, group);
}

int TouchMarkerFile(int dir, const char *name) {
  // A marker of ours is kept as it is, without opening it: its owner may have made it
  // read-only, which must not make it count as somebody else's.
  if (TrustedFileExists(dir, name)) return 0;
  struct stat st;
  const bool there = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  if (!OpenOrCreateTrusted(dir, name, O_WRONLY, kMarkerMode).valid()) return -1;
  // A new marker is a new name in the folder: synced, or a crash could lose it after the
  // call said it was there, or keep a removal that came after it without it.
  if (!there) (void)(dir == AT_FDCWD ? SyncFolder(FolderOf(name)) : SyncFolder(dir));
  return 0;
}

}  // namespace kovaha
