// SPDX-License-Identifier: LGPL-2.1-or-later
/* Types of the HA configuration store (kovaha_conf.h), for C and C++: node types,
 * configuration types, the whole-configuration record and the interface-setting selector.
 * The numbering and the record's layout are part of the interface. */
#ifndef KOVAHA_CONF_TYPES_H
#define KOVAHA_CONF_TYPES_H

#include <stddef.h>

#include "kovaha_c_compat.h"

/* Which node a call is about. */
typedef enum _tag_NODE_TYPE_ KOVAHA_ENUM_BASE {
  NODE_TYPE_LOCAL = 1,
  NODE_TYPE_REMOTE = 2,
  NODE_TYPE_HOST0 = 3,
  NODE_TYPE_HOST1 = 4
} NODE_TYPE;

/* Selector of one configuration value. 0..35 are stored keys (25..35 take an index
 * 0..11); 36..43 are resolved at each call to this node's or the other node's key. */
typedef enum KOVAHA_ENUM_BASE {
  HA_CONF_DRBD_IF = 0,
  HA_CONF_DRBD_IF_ORIGIN = 1,
  HA_CONF_DRBD_IP0 = 2,
  HA_CONF_DRBD_IP1 = 3,
  HA_CONF_DRBD_NETMASK = 4,
  HA_CONF_DRBD_BOND_MODE_ORIGIN = 5,
  HA_CONF_DRBD_MTU_ORIGIN = 6,
  HA_CONF_HOST0 = 7,
  HA_CONF_HOST1 = 8,
  HA_CONF_IP0 = 9,
  HA_CONF_IP1 = 10,
  HA_CONF_COROSYNC_KEY = 11,
  HA_CONF_SN = 12,
  HA_CONF_SN_CUSTOM = 13,
  HA_CONF_MODEL = 14,
  HA_CONF_UNIQUE = 15,
  HA_CONF_HOSTNAME = 16,
  HA_CONF_IF_MAIN = 17,
  HA_CONF_GATEWAY = 18,
  HA_CONF_BEGIN_TIME = 19,
  HA_CONF_IS_HYBRID = 20,
  HA_CONF_MODEL_GROUP = 21,
  HA_CONF_MODEL0 = 22,
  HA_CONF_MODEL1 = 23,
  HA_CONF_LAN_NUM = 24,
  HA_CONF_IF = 25,
  HA_CONF_IP = 26,
  HA_CONF_NETMASK = 27,
  HA_CONF_IF_ENABLED = 28,
  HA_CONF_BOND_IF = 29,
  HA_CONF_BOND_IP = 30,
  HA_CONF_BOND_NETMASK = 31,
  HA_CONF_BOND_IF_ENABLED = 32,
  HA_CONF_MAC = 33,
  HA_CONF_MAC0 = 34,
  HA_CONF_MAC1 = 35,
  HA_CONF_LOCAL_DRBD_IP = 36,
  HA_CONF_REMOTE_DRBD_IP = 37,
  HA_CONF_LOCAL_HOST = 38,
  HA_CONF_REMOTE_HOST = 39,
  HA_CONF_LOCAL_IP = 40,
  HA_CONF_REMOTE_IP = 41,
  HA_CONF_LOCAL_MAC = 42,
  HA_CONF_REMOTE_MAC = 43,
  HA_CONF_INVALID = 44
} HA_CONF_TYPE;

/* The whole configuration as one record, the form in which the package's programs pass it
 * around. Each field holds a terminated string named after its key; the indexed keys are 12
 * slots, slot N for index N. The layout is part of the interface. */
typedef struct {
  char drbd_if[16];
  char drbd_if_origin[16];
  char drbd_ip0[20];
  char drbd_ip1[20];
  char drbd_netmask[20];
  char drbd_bond_mode_origin[2];
  char drbd_mtu_origin[6];
  char host0[64];
  char host1[64];
  char ip0[20];
  char ip1[20];
  char corosync_key[10];
  char ha_sn[36];
  char ha_sn_custom[32];
  char ha_model[16];
  char ha_unique[64];
  char ha_hostname[64];
  char ha_if_main[16];
  char ha_gateway[20];
  char ha_if[12][16];
  char ha_ip[12][20];
  char ha_netmask[12][20];
  char ha_if_enabled[12][8];
  char ha_bond_if[12][16];
  char ha_bond_ip[12][20];
  char ha_bond_netmask[12][20];
  char ha_bond_if_enabled[12][8];
  char ha_mac_[12][18];
  char mac0_[12][18];
  char mac1_[12][18];
  char begin_time[32];
  char is_hybrid[8];
  char model_group[16];
  char model0[64];
  char model1[64];
  char lan_num[8];
} HA_CONF_STRUCT;

/* The record is exchanged with the package's other programs: its layout must not move. */
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_if) == 0, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_if_origin) == 16, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_ip0) == 32, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_ip1) == 52, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_netmask) == 72, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_bond_mode_origin) == 92, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, drbd_mtu_origin) == 94, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, host0) == 100, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, host1) == 164, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ip0) == 228, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ip1) == 248, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, corosync_key) == 268, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_sn) == 278, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_sn_custom) == 314, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_model) == 346, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_unique) == 362, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_hostname) == 426, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_if_main) == 490, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_gateway) == 506, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_if) == 526, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_ip) == 718, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_netmask) == 958, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_if_enabled) == 1198, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_bond_if) == 1294, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_bond_ip) == 1486, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_bond_netmask) == 1726, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_bond_if_enabled) == 1966, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, ha_mac_) == 2062, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, mac0_) == 2278, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, mac1_) == 2494, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, begin_time) == 2710, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, is_hybrid) == 2742, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, model_group) == 2750, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, model0) == 2766, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, model1) == 2830, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(offsetof(HA_CONF_STRUCT, lan_num) == 2894, "HA_CONF_STRUCT layout")
KOVAHA_LAYOUT_ASSERT(sizeof(HA_CONF_STRUCT) == 2902, "HA_CONF_STRUCT layout")

/* Which setting of an interface's slot KOVAHAGetConfByIF reads: the family's name key
 * (ha_if / ha_bond_if) plus the selector. */
typedef enum KOVAHA_ENUM_BASE {
  HA_IF_CONF_NAME = 0,
  HA_IF_CONF_IP = 1,
  HA_IF_CONF_NETMASK = 2,
  HA_IF_CONF_ENABLED = 3
} HA_IF_CONF_FIELD;

#endif /* KOVAHA_CONF_TYPES_H */
