// SPDX-License-Identifier: LGPL-2.1-or-later
// Marker files that storage programs leave for one another under /tmp/ha/: the
// space-expansion marker and the fake DRBD role.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/trusted_file.h"
#include "frame/halog.h"
#include "frame/shared_paths.h"
#include "frame/sz_owners.h"
#include "kovaha_peer.h"

static constexpr char kLogUnit[] = "space";

using kovaha::BaseName;
using kovaha::SysPath;
using kovaha::TouchMarkerFile;

// Every marker lives in the checked /tmp/ha/ and is made, read and removed through its
// descriptor: never in a folder planted at that name, or one a link there points to.

static int HASpaceExpandResizePreUnguarded(const char *space) {
  // A line break cannot go into the marker's section; refused here, before the marker of
  // an earlier expansion is removed and an empty one made that names no space.
  if (space == nullptr || space[0] == '\0' || strpbrk(space, "\r\n") != nullptr) {
    HA_LOG_ERR("error parameter");
    return -1;
  }
  HA_LOG_NOTICE("HA expand space pre [%s]", space);

  SysPath marker(kovaha::kPathExpandingSpace);
  // The folder is the lock calls' to make: without it the marker cannot be made.
  const kovaha::UniqueFd dir = kovaha::OpenHaFolder(false);
  const char *name = BaseName(kovaha::kPathExpandingSpace);
  if (!dir.valid() && errno == kovaha::kNotOurs) HA_LOG_NOT_OURS(SysPath(kovaha::kPathLockDir).c_str());
  // Made anew each time, so it names this expansion's space only.
  if (dir.valid()) unlinkat(dir.get(), name, 0);
  if (!dir.valid() || TouchMarkerFile(dir.get(), name) < 0) {
    HA_LOG_ERR("Failed to touch file %s", marker.c_str());
    return -1;
  }
  kovaha::SzHash hash(1024);
  if (!hash) {
    HA_LOG_ERR("Failed to alloc");
    return -1;
  }
  KVLIBHashRemoveAll(hash.get());
  // The section is still written without the entry, so readers see the expansion begin.
  if (KVLIBSzHashSetValue(hash.addr(), "expandSpace", space) == -1) HA_LOG_ERR("Failed to update hash");
  if (KVLIBFileAddSection(kovaha::PathInFolder(dir.get(), name).c_str(), "Information", hash.get(), "\t%s=%s\n") ==
      -1) {
    HA_LOG_ERR("Failed to add section");
    return -1;
  }
  return 0;
}

int HASpaceExpandResizePre(const char *space) {
  return kovaha::NoThrow(-1, [&] { return HASpaceExpandResizePreUnguarded(space); });
}

static int HANoSpaceFakeDRBDRoleSetUnguarded(FAKE_DRBD_ROLE role) {
  HA_LOG_NOTICE("Set fake drbd to %d", static_cast<int>(role));
  const char *primary = BaseName(kovaha::kPathFakeDrbdPrimary);
  const char *secondary = BaseName(kovaha::kPathFakeDrbdSecondary);
  // The folder is checked only for a role it can hold, so a bad role fails as before.
  const bool known = role == FAKE_DRBD_ROLE_PRIMARY || role == FAKE_DRBD_ROLE_SECONDARY;
  const kovaha::UniqueFd dir = known ? kovaha::OpenHaFolder(false) : kovaha::UniqueFd();
  if (known && !dir.valid() && errno == kovaha::kNotOurs) HA_LOG_NOT_OURS(SysPath(kovaha::kPathLockDir).c_str());
  // The new role's marker comes first and the other goes after it, so a reader in between
  // sees both (and takes primary) rather than neither.
  switch (role) {
    case FAKE_DRBD_ROLE_PRIMARY:
      if (!dir.valid() || TouchMarkerFile(dir.get(), primary) < 0) {
        HA_LOG_ERR("Failed to set fake drbd primary");
        return -1;
      }
      unlinkat(dir.get(), secondary, 0);
      kovaha::SyncFolder(dir.get());  // the old role's marker stays gone after a crash
      return 0;
    case FAKE_DRBD_ROLE_SECONDARY:
      if (!dir.valid() || TouchMarkerFile(dir.get(), secondary) < 0) {
        HA_LOG_ERR("Failed to set fake drbd secondary");
        return -1;
      }
      unlinkat(dir.get(), primary, 0);
      kovaha::SyncFolder(dir.get());
      return 0;
    default: HA_LOG_ERR("parameter error"); return -1;
  }
}

int HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE role) {
  return kovaha::NoThrow(-1, [&] { return HANoSpaceFakeDRBDRoleSetUnguarded(role); });
}

// A role that cannot be read counts as none, as when the folder cannot be opened.
FAKE_DRBD_ROLE HANoSpaceFakeDRBDRoleGet() {
  return kovaha::NoThrow(FAKE_DRBD_ROLE_NONE, [] {
    const kovaha::UniqueFd dir = kovaha::OpenHaFolder(false);
    if (!dir.valid()) return FAKE_DRBD_ROLE_NONE;
    if (kovaha::TrustedFileExists(dir.get(), BaseName(kovaha::kPathFakeDrbdPrimary))) return FAKE_DRBD_ROLE_PRIMARY;
    if (kovaha::TrustedFileExists(dir.get(), BaseName(kovaha::kPathFakeDrbdSecondary))) return FAKE_DRBD_ROLE_SECONDARY;
    return FAKE_DRBD_ROLE_NONE;
  });
}

int HANoSpaceFakeDRBDRoleClear() {
  return kovaha::NoThrow(-1, [] {
    const kovaha::UniqueFd dir = kovaha::OpenHaFolder(false);
    if (!dir.valid()) return -1;
    unlinkat(dir.get(), BaseName(kovaha::kPathFakeDrbdPrimary), 0);
    return unlinkat(dir.get(), BaseName(kovaha::kPathFakeDrbdSecondary), 0) == 0 ? 0 : -1;
  });
}
