// SPDX-License-Identifier: LGPL-2.1-or-later
// Marker files that storage programs leave for one another under /tmp/ha/: the
// space-expansion marker and the fake DRBD role.
#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "frame/halog.h"
#include "frame/marker_file.h"
#include "frame/sz_owners.h"
#include "kovaha_peer.h"

static constexpr char kLogUnit[] = "space";

using kovaha::SysPath;
using kovaha::TouchMarkerFile;

int HASpaceExpandResizePre(const char *space) {
  // A line break cannot go into the marker's section; refused here, before the marker of
  // an earlier expansion is removed and an empty one made that names no space.
  if (space == nullptr || space[0] == '\0' || strpbrk(space, "\r\n") != nullptr) {
    HA_LOG_ERR("error parameter");
    return -1;
  }
  HA_LOG_NOTICE("HA expand space pre [%s]", space);

  SysPath marker(kovaha::kPathExpandingSpace);
  // Made anew each time, so it names this expansion's space only.
  unlink(marker);
  if (TouchMarkerFile(marker) < 0) {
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
  if (KVLIBFileAddSection(marker, "Information", hash.get(), "\t%s=%s\n") == -1) {
    HA_LOG_ERR("Failed to add section");
    return -1;
  }
  return 0;
}

int HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE role) {
  HA_LOG_NOTICE("Set fake drbd to %d", static_cast<int>(role));
  SysPath primary(kovaha::kPathFakeDrbdPrimary);
  SysPath secondary(kovaha::kPathFakeDrbdSecondary);
  // The new role's marker comes first and the other goes after it, so a reader in between
  // sees both (and takes primary) rather than neither.
  switch (role) {
    case FAKE_DRBD_ROLE_PRIMARY:
      if (TouchMarkerFile(primary) < 0) {
        HA_LOG_ERR("Failed to set fake drbd primary");
        return -1;
      }
      unlink(secondary);
      return 0;
    case FAKE_DRBD_ROLE_SECONDARY:
      if (TouchMarkerFile(secondary) < 0) {
        HA_LOG_ERR("Failed to set fake drbd secondary");
        return -1;
      }
      unlink(primary);
      return 0;
    default:
      HA_LOG_ERR("parameter error");
      return -1;
  }
}

FAKE_DRBD_ROLE HANoSpaceFakeDRBDRoleGet() {
  if (KVLIBFileExist(SysPath(kovaha::kPathFakeDrbdPrimary)) == 1) return FAKE_DRBD_ROLE_PRIMARY;
  if (KVLIBFileExist(SysPath(kovaha::kPathFakeDrbdSecondary)) == 1) return FAKE_DRBD_ROLE_SECONDARY;
  return FAKE_DRBD_ROLE_NONE;
}

int HANoSpaceFakeDRBDRoleClear() {
  unlink(SysPath(kovaha::kPathFakeDrbdPrimary));
  return unlink(SysPath(kovaha::kPathFakeDrbdSecondary)) == 0 ? 0 : -1;
}
