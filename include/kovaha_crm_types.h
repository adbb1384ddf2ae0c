// SPDX-License-Identifier: LGPL-2.1-or-later
/* Types of resource-manager control (kovaha_crm.h), for C and C++: the location-constraint
 * kinds. The numbering is part of the interface. */
#ifndef KOVAHA_CRM_TYPES_H
#define KOVAHA_CRM_TYPES_H

#include "kovaha_c_compat.h"

/* Kinds of location constraint that bar the resource chain from a node; each has its own
 * constraint id ("RULE_SYNC_DONE" ..., "RULE_SB_<host>" for CRM_CONSTRAINT_SB). 32 bits; any
 * value may be passed, those outside the table are refused. */
typedef enum KOVAHA_ENUM_BASE {
  CRM_CONSTRAINT_SYNC_DONE = 0,
  CRM_CONSTRAINT_SPACE_SYNC = 1,
  CRM_CONSTRAINT_SERV_FAIL = 2,
  CRM_CONSTRAINT_MEMSIZE = 3,
  CRM_CONSTRAINT_PING_SERVER = 4,
  CRM_CONSTRAINT_SB = 5,
  CRM_CONSTRAINT_VER_MISMATCH = 6
} CRM_CONSTRAINT_TYPE;

KOVAHA_LAYOUT_ASSERT(sizeof(CRM_CONSTRAINT_TYPE) == 4, "constraint kind is 32 bits")

#endif /* KOVAHA_CRM_TYPES_H */
