// SPDX-License-Identifier: LGPL-2.1-or-later
// HA configuration store: typed access to ha.conf by configuration type and index, with
// the read cache and the local/remote resolution; this node's own host name.
#ifndef KOVAHA_CONF_H
#define KOVAHA_CONF_H

#include <string>

#include "kovaha_export.h"

// Which node a call is about.
typedef enum _tag_NODE_TYPE_ : int {
  NODE_TYPE_LOCAL = 1,
  NODE_TYPE_REMOTE = 2,
  NODE_TYPE_HOST0 = 3,
  NODE_TYPE_HOST1 = 4,
} NODE_TYPE;

// Selector of one configuration value. 0..35 are stored keys (25..35 take an index
// 0..11); 36..43 are resolved at each call to this node's or the other node's key.
typedef enum : int {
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

// The whole configuration as one record, the form in which the package's programs pass it
// around. Each field holds a terminated string named after its key; the indexed keys are 12
// slots, slot N for index N. The layout is part of the interface.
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

// Reads every key of ha.conf into conf (cut to each field's width); fields whose key is
// missing keep their content. 0 when at least one key was read, else -1.
KOVAHA_EXPORT int HAConfStructGet(HA_CONF_STRUCT *conf);
// Writes every field but the corosync key to ha.conf in one update (empty fields as empty
// values); 0, or -1 with nothing written.
KOVAHA_EXPORT int HAConfStructSet(const HA_CONF_STRUCT *conf);
// Replaces ha.conf by the defaults file, or empties every value when there is none; 0, or -1.
KOVAHA_EXPORT int KOVAHAResetConf();
// Forgets the other node: is_hybrid "false", its host name, address and MAC slots emptied;
// 0, or -1 at the first failed write.
KOVAHA_EXPORT int KOVAHACleanConfRemote();

// ---- host identity and interface settings ----

// Which setting of an interface's slot KOVAHAGetConfByIF reads: the family's name key
// (ha_if / ha_bond_if) plus the selector.
typedef enum : int {
  HA_IF_CONF_NAME = 0,
  HA_IF_CONF_IP = 1,
  HA_IF_CONF_NETMASK = 2,
  HA_IF_CONF_ENABLED = 3,
} HA_IF_CONF_FIELD;

// The heartbeat and replication interface ("drbd_if") into buf; 0, or -1.
KOVAHA_EXPORT int HAGetHeartbeatIF(char *buf, int size);

extern "C" {
// HAGetHeartbeatIF, priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetHeartbeatIF(char *buf, int size);
// The cluster's common host name ("ha_hostname") into buf; 0, or -1. Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetHAHostname(char *buf, int size);
// Stores the cluster's common host name; 0, or -1. Priority-bracketed.
KOVAHA_EXPORT int KOVAHASetHAHostname(const char *name);
// A node's host name as the cluster knows it (this node's when isLocal, else the other's);
// with HA not enabled the system host name up to its first dot. size at least 64; 0, or -1.
// Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetOriginalHostname(char *buf, unsigned int size, int isLocal);
// The cluster's main interface ("ha_if_main"); -1 also when HA is not enabled.
// Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetIFMain(char *buf, int size);
// One setting (HA_IF_CONF_FIELD) of the slot of interface ifname; KOVAHAGetConf's result,
// or -1.
KOVAHA_EXPORT int KOVAHAGetConfByIF(unsigned int field, const char *ifname, char *buf, int size);
// Address, netmask and enabled flag (1 only for "true") stored for ifname; 0, or -1 (also
// when HA is not enabled). Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetIFConfInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize,
                                      int *enabled);
// Stores the settings of ifname (name, address and netmask only when enabled is 1; the
// enabled flag always) and restarts the service address. The result is the restart's: 0, or
// -1. Priority-bracketed.
KOVAHA_EXPORT int KOVAHASetIFConfInfo(const char *ifname, const char *ip, const char *netmask, int enabled);
// The MAC address stored for interface number, else the live hardware address of
// ovs_eth<number>, as lower-case hex pairs; 0, or -1. Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetMac(unsigned int number, char *buf, unsigned int size);
// The live address and/or netmask of the HA alias (<ifname>:HA) of an enabled configured
// interface; an empty ifname means the main interface. 0, or -1. Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetRelatedIFInfo(const char *ifname, char *ip, int ipSize, char *netmask,
                                         int netmaskSize);
}

// ---- device identity ----

extern "C" {
// The cluster's serial number ("ha_sn", or "ha_sn_custom" when custom is non-zero), else
// the appliance's serial from its kernel file; 0, or -1 (a kernel serial that does not fit
// leaves buf empty and fails). Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetSN(int custom, char *buf, unsigned int size);
// The cluster's model ("ha_model"), else the appliance's "upnpmodelname"; 0, or -1.
// Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetModel(char *buf, unsigned int size);
}

#endif
