// SPDX-License-Identifier: LGPL-2.1-or-later
/* Types of cluster and service state (kovaha_state.h), for C and C++: binding progress,
 * node and cluster status, node role, the network-information record. The numbering and
 * the record's layout are part of the interface. */
#ifndef KOVAHA_STATE_TYPES_H
#define KOVAHA_STATE_TYPES_H

#include <stddef.h>

#include "kovaha_c_compat.h"

#ifdef __cplusplus
/* Binding and unbinding steps (see kovaha_state.h). Only C++ signatures take them, and C
 * has no enumeration without enumerators. */
enum _tag_BindingProgress : int { BINDING_PROGRESS_DONE = 7 };
enum _tag_UnbindingProgress : int {};
#endif

/* Status of one node (32 bits; any value may be passed); callers take NODE_STATUS_ONLINE and
 * NODE_STATUS_WARNING_ONLINE as up. */
typedef enum _tag_NODE_STATUS_ KOVAHA_ENUM_BASE {
  NODE_STATUS_UNKNOWN = 0,
  NODE_STATUS_STANDALONE = 1,
  NODE_STATUS_NONE = 2,
  NODE_STATUS_ONLINE = 3,
  NODE_STATUS_WARNING_ONLINE = 4,
  NODE_STATUS_WARNING_OFFLINE = 5,
  NODE_STATUS_OFFLINE = 6,
  NODE_STATUS_ERROR = 7
} NODE_STATUS;

KOVAHA_LAYOUT_ASSERT(sizeof(NODE_STATUS) == 4, "node status is 32 bits")

/* Status of the pair, as HAStatusGet answers it. */
enum {
  HA_STATUS_NORMAL = 1,     /* both hosts online */
  HA_STATUS_WARNING = 2,    /* any other combination */
  HA_STATUS_ERROR = 3,      /* a host is in status error */
  HA_STATUS_STANDALONE = 4, /* HA or the cluster stack is down, or a host is standalone */
  HA_STATUS_SINGLE_NODE = 5 /* one host online, the other has no configured name */
};

/* Role of a node in the resource chain (32 bits). */
typedef enum _tag_NODE_ROLE_TYPE_ KOVAHA_ENUM_BASE {
  NODE_ROLE_UNKNOWN = 0,            /* no role can be given */
  NODE_ROLE_ACTIVE = 1,             /* the chain's last resource runs on the node */
  NODE_ROLE_PASSIVE = 2,            /* no dummy runs there, all four replicated sets do */
  NODE_ROLE_PASSIVE_INCOMPLETE = 3, /* no dummy runs there, a replicated set does not */
  NODE_ROLE_ACTIVE_INCOMPLETE = 4,  /* the chain's first resource runs there, its last does not */
  NODE_ROLE_SAFEMODE = 5            /* this machine is in safe mode */
} NODE_ROLE_TYPE;

KOVAHA_LAYOUT_ASSERT(sizeof(NODE_ROLE_TYPE) == 4, "node role is 32 bits")

/* One enabled HA interface or bond as the configuration records it. */
typedef struct {
  char ifname[16];  /* interface or bond name, cut to 15 characters */
  char ip[20];      /* its address, dotted */
  char netmask[20]; /* its netmask, dotted */
  int reserved;     /* belongs to the programs that use the record; left zero here */
} HA_NET_INFO;

#define HA_NET_INFO_COUNT 12

KOVAHA_LAYOUT_ASSERT(offsetof(HA_NET_INFO, ifname) == 0, "HA_NET_INFO layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_NET_INFO, ip) == 16, "HA_NET_INFO layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_NET_INFO, netmask) == 36, "HA_NET_INFO layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_NET_INFO, reserved) == 56, "HA_NET_INFO layout")
KOVAHA_LAYOUT_ASSERT(sizeof(HA_NET_INFO) == 60, "HA_NET_INFO layout")

#endif /* KOVAHA_STATE_TYPES_H */
