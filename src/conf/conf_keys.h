// The key table of ha.conf and the mapping from configuration types to keys, shared by
// the typed access and the whole-record operations.
#ifndef KOVAHA_CONF_CONF_KEYS_H
#define KOVAHA_CONF_CONF_KEYS_H

#include <cstddef>

#include "kovaha_conf.h"

namespace kovaha {

inline constexpr int kConfStoredTypes = 36;   // types 0..35 have a key
inline constexpr int kConfIndexedFirst = 25;  // types 25..35 take an index
inline constexpr unsigned int kConfSlots = 12;
inline constexpr int kConfKeySize = 32;
inline constexpr int kConfValueSize = 1024;
// A host name buffer: the width of host0 and host1 and of the node's own name.
inline constexpr std::size_t kHostnameSize = 64;
// The line of a stored value: the key, then the value in double quotes.
inline constexpr char kConfLineFormat[] = "%s=\"%s\"\n";

// Key names indexed by stored type; an indexed type's key is the name and the index.
// Its order is part of the interface: callers number the types.
inline constexpr const char *kConfKeyNames[kConfStoredTypes] = {
    "drbd_if",    "drbd_if_origin", "drbd_ip0",        "drbd_ip1",           "drbd_netmask",
    "drbd_bond_mode_origin",        "drbd_mtu_origin", "host0",              "host1",
    "ip0",        "ip1",            "corosync_key",    "ha_sn",              "ha_sn_custom",
    "ha_model",   "ha_unique",      "ha_hostname",     "ha_if_main",         "ha_gateway",
    "begin_time", "is_hybrid",      "model_group",     "model0",             "model1",
    "lan_num",    "ha_if",          "ha_ip",           "ha_netmask",         "ha_if_enabled",
    "ha_bond_if", "ha_bond_ip",     "ha_bond_netmask", "ha_bond_if_enabled", "ha_mac_",
    "mac0_",      "mac1_",
};

// Whether a stored type goes through the cache (all but the corosync key).
bool ConfIsCacheable(HA_CONF_TYPE realType);

}  // namespace kovaha

// The key of a stored type into a 32-byte buffer; 1, or 0 (logged) for a bad type or index.
int ConfKeyNameGet(HA_CONF_TYPE realType, unsigned int idx, char *key);
// The value of key in file into a 1024-byte buffer; 1, or 0.
int ConfFileValueGet(const char *file, const char *key, char *value);
// The stored type behind a type (virtual types resolved by host direction); 1, or 0.
int ConfTypeToRealType(HA_CONF_TYPE type, HA_CONF_TYPE *realType);

#endif
