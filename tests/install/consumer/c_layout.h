// SPDX-License-Identifier: LGPL-2.1-or-later
/* Sizes, offsets and values of the C header's types, one entry each, so that a C unit and
 * a C++ unit can each list them and the two lists be compared. */
#ifndef C_LAYOUT_H
#define C_LAYOUT_H

#include <stddef.h>

#include <kovaha_c.h>

// The entries are laid out by hand, a few to a line.
// clang-format off
#define C_LAYOUT(X)                                                                          \
  X(sizeof(HA_FILE_LOCK_TYPE)) X(sizeof(HA_FILE_LOCK_ENTRY)) X(offsetof(HA_FILE_LOCK_ENTRY, path)) \
  X(HA_FILE_LOCK_COUNT) X(HA_LOCK_SPACE) X(HA_LOCK_INFOSET) X(HA_LOCK_UPGRADE) X(HA_LOCK_LOG_SEND) \
  X(HA_LOCK_SPACE_CHECK_TASK) X(HA_LOCK_LOAD_OVERVIEW) X(HA_LOCK_LOAD_SPACE)                   \
  X(HA_LOCK_CRM_OPERATION) X(HA_LOCK_DISK_INFO) X(HA_LOCK_HB_OPERATION) X(PRIORITY_UNSET)       \
  X(sizeof(HA_CONF_TYPE)) X(HA_CONF_DRBD_IF) X(HA_CONF_DRBD_IF_ORIGIN) X(HA_CONF_DRBD_IP0)     \
  X(HA_CONF_DRBD_IP1) X(HA_CONF_DRBD_NETMASK) X(HA_CONF_DRBD_BOND_MODE_ORIGIN)                 \
  X(HA_CONF_DRBD_MTU_ORIGIN) X(HA_CONF_HOST0) X(HA_CONF_HOST1) X(HA_CONF_IP0) X(HA_CONF_IP1)   \
  X(HA_CONF_COROSYNC_KEY) X(HA_CONF_SN) X(HA_CONF_SN_CUSTOM) X(HA_CONF_MODEL) X(HA_CONF_UNIQUE) \
  X(HA_CONF_HOSTNAME) X(HA_CONF_IF_MAIN) X(HA_CONF_GATEWAY) X(HA_CONF_BEGIN_TIME)              \
  X(HA_CONF_IS_HYBRID) X(HA_CONF_MODEL_GROUP) X(HA_CONF_MODEL0) X(HA_CONF_MODEL1)              \
  X(HA_CONF_LAN_NUM) X(HA_CONF_IF) X(HA_CONF_IP) X(HA_CONF_NETMASK) X(HA_CONF_IF_ENABLED)      \
  X(HA_CONF_BOND_IF) X(HA_CONF_BOND_IP) X(HA_CONF_BOND_NETMASK) X(HA_CONF_BOND_IF_ENABLED)     \
  X(HA_CONF_MAC) X(HA_CONF_MAC0) X(HA_CONF_MAC1) X(HA_CONF_LOCAL_DRBD_IP)                      \
  X(HA_CONF_REMOTE_DRBD_IP) X(HA_CONF_LOCAL_HOST) X(HA_CONF_REMOTE_HOST) X(HA_CONF_LOCAL_IP)   \
  X(HA_CONF_REMOTE_IP) X(HA_CONF_LOCAL_MAC) X(HA_CONF_REMOTE_MAC) X(HA_CONF_INVALID)           \
  X(HA_IF_CONF_NAME) X(HA_IF_CONF_IP) X(HA_IF_CONF_NETMASK) X(HA_IF_CONF_ENABLED)              \
  X(sizeof(NODE_ROLE_TYPE)) X(NODE_ROLE_UNKNOWN) X(NODE_ROLE_ACTIVE) X(NODE_ROLE_PASSIVE)      \
  X(NODE_ROLE_PASSIVE_INCOMPLETE) X(NODE_ROLE_ACTIVE_INCOMPLETE) X(NODE_ROLE_SAFEMODE)         \
  X(sizeof(HA_NET_INFO)) X(offsetof(HA_NET_INFO, ip)) X(offsetof(HA_NET_INFO, netmask))        \
  X(offsetof(HA_NET_INFO, reserved)) X(HA_NET_INFO_COUNT)
// clang-format on

#define C_LAYOUT_ENTRY(e) (long)(e),

#endif
