// HA configuration store: typed access to ha.conf by configuration type and index, with
// the read cache and the local/remote resolution; this node's own host name.
#ifndef KOVAHA_CONF_H
#define KOVAHA_CONF_H

#include <string>

#include "kovaha_export.h"

// Which node a call is about.
typedef enum _tag_NODE_TYPE_ {
  NODE_TYPE_LOCAL = 1,
  NODE_TYPE_REMOTE = 2,
  NODE_TYPE_HOST0 = 3,
  NODE_TYPE_HOST1 = 4,
} NODE_TYPE;

// Selector of one configuration value. 0..35 are stored keys (25..35 take an index
// 0..11); 36..43 are resolved at each call to this node's or the other node's key.
typedef enum {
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
  HA_CONF_INVALID = 44,
} HA_CONF_TYPE;

extern "C" {
// Reads one value into buf (cut to size - 1 and terminated; HA_CONF_SN_CUSTOM with size 31
// gets exactly 31 bytes, unterminated); 0, or -1.
KOVAHA_EXPORT int KOVAHAGetConf(HA_CONF_TYPE type, int idx, char *buf, int size);
// Writes one value to ha.conf (and to the cache for cacheable types); 0, or -1.
KOVAHA_EXPORT int KOVAHASetConf(HA_CONF_TYPE type, int idx, const char *value);
// 0 when this node is host0, 1 when it is not, -1 on failure. Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetHostDirection(void);
}

// The configuration type holding a node's host name; HA_CONF_INVALID for no such node.
KOVAHA_EXPORT HA_CONF_TYPE KOVAHANodeTypeToConfType(_tag_NODE_TYPE_ node);
// This node's own host name into buf (64 bytes): 1, 0 when the system name is empty, -1.
KOVAHA_EXPORT int GetLocalHostname(char *buf);
// This node's own host name, empty on failure.
KOVAHA_EXPORT std::string GetLocalHostname();
// The system host name up to its first dot into buf (64 bytes): 1, 0 when empty, -1.
KOVAHA_EXPORT int HAKOVALnxGetHostname(char *buf);

// ---- configuration record, reset and remote cleanup ----

// ---- host identity and interface settings ----

// ---- device identity ----

#endif
