// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/shared_paths.h"

#include <fcntl.h>
#include <errno.h>
#include <grp.h>
#include <stdlib.h>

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
  return OpenOrCreateTrusted(dir, name, O_WRONLY, kMarkerMode).valid() ? 0 : -1;
}

}  // namespace kovaha
