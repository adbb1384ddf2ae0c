// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's places under /tmp, which every local user can write: the folder /tmp/ha/
// and the empty marker files the package's programs leave for one another there and in
// /tmp itself. Both follow the rule of base/trusted_file.h.
#ifndef KOVAHA_FRAME_SHARED_PATHS_H
#define KOVAHA_FRAME_SHARED_PATHS_H

#include "base/trusted_file.h"
#include "base/unique_fd.h"

namespace kovaha {

// The group whose members share the operation locks with root (the build setting's name
// looked up), kNoGroup when the machine has no such group.
gid_t OperationLockGroup();

// /tmp/ha/, checked once and held open: every call that works in it opens, makes and
// removes its files through this descriptor (openat and friends, or PathInFolder for the
// calls that take a path), never by the folder's name, which another user could have
// planted or could point elsewhere. Made when missing and create is set (calls that only
// look leave no folder behind): root's and the lock group's, mode 2770, so that root and
// the group's members take the operation locks in it whichever of them came first (one a
// member made is taken over by root), or root's 0755 on a machine without the group.
// Invalid with errno (ENOENT when missing, kNotOurs for a folder that is not ours and
// cannot be moved aside).
UniqueFd OpenHaFolder(bool create = true);

// Creates an empty marker of ours at name in dir (AT_FDCWD for a full path) if missing,
// keeping one of ours and replacing anything else there; a marker made is synced into its
// folder. 0, or -1 with errno.
int TouchMarkerFile(int dir, const char *name);

}  // namespace kovaha

#endif
