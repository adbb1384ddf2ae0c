// SPDX-License-Identifier: LGPL-2.1-or-later
// HA configuration store: typed access to ha.conf by configuration type and index, with
// the read cache and the local/remote resolution; this node's own host name. Its types are
// declared in kovaha_conf_types.h, which C shares.
#ifndef KOVAHA_CONF_H
#define KOVAHA_CONF_H

#include <string>

#include "kovaha_conf_types.h"
#include "kovaha_export.h"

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
KOVAHA_EXPORT int KOVAHAGetRelatedIFInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize);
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
