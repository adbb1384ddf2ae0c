// SPDX-License-Identifier: LGPL-2.1-or-later
/* Types of peer messaging (kovaha_peer.h), for C and C++: the recorded replication role
 * while there is no space. The numbering is part of the interface. */
#ifndef KOVAHA_PEER_TYPES_H
#define KOVAHA_PEER_TYPES_H

#include "kovaha_c_compat.h"

/* The role recorded for the replication device while there is no space: one of two empty
 * marker files under /tmp/ha/. */
typedef enum KOVAHA_ENUM_BASE {
  FAKE_DRBD_ROLE_NONE = 0,     /* neither marker */
  FAKE_DRBD_ROLE_PRIMARY = 1,  /* "/tmp/ha/ha_fake_drbd_primary" */
  FAKE_DRBD_ROLE_SECONDARY = 2 /* "/tmp/ha/ha_fake_drbd_secondary" */
} FAKE_DRBD_ROLE;

KOVAHA_LAYOUT_ASSERT(sizeof(FAKE_DRBD_ROLE) == 4, "replication role is 32 bits")

#endif /* KOVAHA_PEER_TYPES_H */
