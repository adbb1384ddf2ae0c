// SPDX-License-Identifier: LGPL-2.1-or-later
/* Types of the runtime foundation (kovaha_frame.h), for C and C++: error codes, the
 * priority record's unset value, operation-lock kinds and their table's row, interface
 * kinds. The layouts are part of the interface. */
#ifndef KOVAHA_FRAME_TYPES_H
#define KOVAHA_FRAME_TYPES_H

#include <stddef.h>

#include "kovaha_c_compat.h"

/* Codes recorded in the platform's last-error record (KVLIBErrSetEx). */
enum {
  ERR_NO_MEMORY = 0x0200,
  ERR_LOCK_FAILED = 0x0400,
  ERR_OPEN_FAILED = 0x0900,
  ERR_READ_FAILED = 0x0A00,
  ERR_WRITE_FAILED = 0x0B00,
  ERR_RENAME_FAILED = 0x2800,
  ERR_HOSTNAME_FAILED = 0x8100,
  ERR_BAD_PARAMETER = 0x0D00,
  ERR_NOT_SUPPORTED = 0xD900
};

/* An out-of-memory field of the priority record that was not read and must not be written. */
#define PRIORITY_UNSET (-0x7fffffff - 1)

/* Kinds of operation lock; each has its own lock file under /tmp/ha/. Any 32-bit value may
 * come in from a caller, hence the fixed underlying type. */
typedef enum KOVAHA_ENUM_BASE {
  HA_LOCK_SPACE = 0,
  HA_LOCK_INFOSET = 1,
  HA_LOCK_UPGRADE = 2,
  HA_LOCK_LOG_SEND = 3,
  HA_LOCK_SPACE_CHECK_TASK = 4,
  HA_LOCK_LOAD_OVERVIEW = 5,
  HA_LOCK_LOAD_SPACE = 6,
  HA_LOCK_CRM_OPERATION = 7,
  HA_LOCK_DISK_INFO = 8,
  HA_LOCK_HB_OPERATION = 9
} HA_FILE_LOCK_TYPE;

/* One row of the lock table: the kind (32 bits), then its lock file. Other programs of the
 * package read the table directly. */
typedef struct {
  HA_FILE_LOCK_TYPE type;
  const char *path;
} HA_FILE_LOCK_ENTRY;

/* The rows of the exported lock table, one per kind. */
#define HA_FILE_LOCK_COUNT 10

KOVAHA_LAYOUT_ASSERT(sizeof(HA_FILE_LOCK_TYPE) == 4, "lock type is 32 bits")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_FILE_LOCK_ENTRY, type) == 0, "lock type comes first")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_FILE_LOCK_ENTRY, path) == sizeof(const char *), "path follows the type")
KOVAHA_LAYOUT_ASSERT(sizeof(HA_FILE_LOCK_ENTRY) == 2 * sizeof(const char *), "row is type then pointer")

/* Kind of a network interface, told by the start of its name (32 bits). */
typedef enum KOVAHA_ENUM_BASE {
  HA_IF_TYPE_ETH = 0,      /* "eth..." */
  HA_IF_TYPE_BOND = 1,     /* "bond..." */
  HA_IF_TYPE_OVS_ETH = 2,  /* "ovs_eth..." */
  HA_IF_TYPE_OVS_BOND = 3, /* "ovs_bond..." */
  HA_IF_TYPE_INVALID = 4   /* none of these */
} HA_IF_TYPE;

/* Kind and number of an interface, parsed from its name; callers pass it by reference. */
typedef struct {
  HA_IF_TYPE type;
  int index;
} HA_IF_NAME_INFO;

KOVAHA_LAYOUT_ASSERT(sizeof(HA_IF_TYPE) == 4, "interface kind is 32 bits")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_IF_NAME_INFO, type) == 0, "kind comes first")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_IF_NAME_INFO, index) == 4, "number follows the kind")
KOVAHA_LAYOUT_ASSERT(sizeof(HA_IF_NAME_INFO) == 8, "two 32-bit fields")

#endif /* KOVAHA_FRAME_TYPES_H */
