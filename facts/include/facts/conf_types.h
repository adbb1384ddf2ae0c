// SPDX-License-Identifier: LGPL-2.1-or-later
// The one table of configuration types: for every type its name, and where a stored type's
// values live in the whole-configuration record; for a virtual type the stored types it
// resolves to; the key rule and the walk over every stored value. The record reader and
// writer, the key names of the typed access and kovahactl's dump, keys and type names are
// all built from it, so they cannot drift apart.
// Header-only, so that kovahactl uses the table without the library's internals.
#ifndef KOVAHA_FACTS_CONF_TYPES_H
#define KOVAHA_FACTS_CONF_TYPES_H

#include <cstddef>

#include "kovaha_conf.h"

namespace kovaha {

inline constexpr int kConfStoredTypes = 36;   // types 0..35 are keys of ha.conf
inline constexpr int kConfIndexedFirst = 25;  // types 25..35 take an index
inline constexpr unsigned int kConfSlots = 12;
// A key buffer: the longest name with a two-digit slot fits.
inline constexpr int kConfKeySize = 32;

struct ConfTypeInfo {
  // A stored type's key in ha.conf (an indexed type's slot N is the key followed by N); a
  // virtual type's name for scripts.
  const char *name;
  // Stored types: the field (an indexed type's slot 0) in HA_CONF_STRUCT, the width of one
  // value and the number of values (1, or kConfSlots).
  std::size_t offset;
  std::size_t width;
  unsigned int slots;
  // Virtual types: the stored type on host0 (direction 0) and on the other node.
  HA_CONF_TYPE whenHost0;
  HA_CONF_TYPE otherwise;

  constexpr bool isVirtual() const { return slots == 0; }
};

#define KOVAHA_CONF_FIELD(key, member) \
  { key, offsetof(HA_CONF_STRUCT, member), sizeof(HA_CONF_STRUCT::member), 1, HA_CONF_INVALID, HA_CONF_INVALID }
#define KOVAHA_CONF_SLOTS(key, member)                                                                     \
  {                                                                                                        \
    key, offsetof(HA_CONF_STRUCT, member), sizeof(HA_CONF_STRUCT::member[0]), kConfSlots, HA_CONF_INVALID, \
        HA_CONF_INVALID                                                                                    \
  }
#define KOVAHA_CONF_VIRTUAL(name, whenHost0, otherwise) \
  { name, 0, 0, 0, whenHost0, otherwise }

// Indexed by type; the order is part of the interface: callers number the types.
inline constexpr ConfTypeInfo kConfTypes[HA_CONF_INVALID] = {
    KOVAHA_CONF_FIELD("drbd_if", drbd_if),
    KOVAHA_CONF_FIELD("drbd_if_origin", drbd_if_origin),
    KOVAHA_CONF_FIELD("drbd_ip0", drbd_ip0),
    KOVAHA_CONF_FIELD("drbd_ip1", drbd_ip1),
    KOVAHA_CONF_FIELD("drbd_netmask", drbd_netmask),
    KOVAHA_CONF_FIELD("drbd_bond_mode_origin", drbd_bond_mode_origin),
    KOVAHA_CONF_FIELD("drbd_mtu_origin", drbd_mtu_origin),
    KOVAHA_CONF_FIELD("host0", host0),
    KOVAHA_CONF_FIELD("host1", host1),
    KOVAHA_CONF_FIELD("ip0", ip0),
    KOVAHA_CONF_FIELD("ip1", ip1),
    KOVAHA_CONF_FIELD("corosync_key", corosync_key),
    KOVAHA_CONF_FIELD("ha_sn", ha_sn),
    KOVAHA_CONF_FIELD("ha_sn_custom", ha_sn_custom),
    KOVAHA_CONF_FIELD("ha_model", ha_model),
    KOVAHA_CONF_FIELD("ha_unique", ha_unique),
    KOVAHA_CONF_FIELD("ha_hostname", ha_hostname),
    KOVAHA_CONF_FIELD("ha_if_main", ha_if_main),
    KOVAHA_CONF_FIELD("ha_gateway", ha_gateway),
    KOVAHA_CONF_FIELD("begin_time", begin_time),
    KOVAHA_CONF_FIELD("is_hybrid", is_hybrid),
    KOVAHA_CONF_FIELD("model_group", model_group),
    KOVAHA_CONF_FIELD("model0", model0),
    KOVAHA_CONF_FIELD("model1", model1),
    KOVAHA_CONF_FIELD("lan_num", lan_num),
    KOVAHA_CONF_SLOTS("ha_if", ha_if),
    KOVAHA_CONF_SLOTS("ha_ip", ha_ip),
    KOVAHA_CONF_SLOTS("ha_netmask", ha_netmask),
    KOVAHA_CONF_SLOTS("ha_if_enabled", ha_if_enabled),
    KOVAHA_CONF_SLOTS("ha_bond_if", ha_bond_if),
    KOVAHA_CONF_SLOTS("ha_bond_ip", ha_bond_ip),
    KOVAHA_CONF_SLOTS("ha_bond_netmask", ha_bond_netmask),
    KOVAHA_CONF_SLOTS("ha_bond_if_enabled", ha_bond_if_enabled),
    KOVAHA_CONF_SLOTS("ha_mac_", ha_mac_),
    KOVAHA_CONF_SLOTS("mac0_", mac0_),
    KOVAHA_CONF_SLOTS("mac1_", mac1_),
    KOVAHA_CONF_VIRTUAL("local_drbd_ip", HA_CONF_DRBD_IP0, HA_CONF_DRBD_IP1),
    KOVAHA_CONF_VIRTUAL("remote_drbd_ip", HA_CONF_DRBD_IP1, HA_CONF_DRBD_IP0),
    KOVAHA_CONF_VIRTUAL("local_host", HA_CONF_HOST0, HA_CONF_HOST1),
    KOVAHA_CONF_VIRTUAL("remote_host", HA_CONF_HOST1, HA_CONF_HOST0),
    KOVAHA_CONF_VIRTUAL("local_ip", HA_CONF_IP0, HA_CONF_IP1),
    KOVAHA_CONF_VIRTUAL("remote_ip", HA_CONF_IP1, HA_CONF_IP0),
    KOVAHA_CONF_VIRTUAL("local_mac", HA_CONF_MAC0, HA_CONF_MAC1),
    KOVAHA_CONF_VIRTUAL("remote_mac", HA_CONF_MAC1, HA_CONF_MAC0),
};

#undef KOVAHA_CONF_FIELD
#undef KOVAHA_CONF_SLOTS
#undef KOVAHA_CONF_VIRTUAL

// The table's shape follows from the numbering: stored types first, indexed ones last.
static_assert(kConfTypes[kConfIndexedFirst - 1].slots == 1 && kConfTypes[kConfIndexedFirst].slots == kConfSlots);
static_assert(kConfTypes[kConfStoredTypes - 1].slots == kConfSlots && kConfTypes[kConfStoredTypes].isVirtual());

// Whether a type's values take an index: an indexed stored type, or a virtual type that
// resolves to one. type must be one of the table's.
constexpr bool ConfTypeIsIndexed(HA_CONF_TYPE type) {
  const ConfTypeInfo &info = kConfTypes[type];
  return (info.isVirtual() ? kConfTypes[info.whenHost0].slots : info.slots) > 1;
}

// The key rule of ha.conf: the type's name, then, for an indexed type, the slot number in
// decimal. Written into key (size bytes, terminated); the key's length, or -1 when it does
// not fit. Put together by hand: the whole-record read builds every key at each call, and
// printf's cost was a fifth of it.
inline int ConfKeyFormat(HA_CONF_TYPE type, long idx, char *key, std::size_t size) {
  char digits[24];
  std::size_t count = 0;
  if (ConfTypeIsIndexed(type)) {
    unsigned long rest = idx < 0 ? 0ul - static_cast<unsigned long>(idx) : static_cast<unsigned long>(idx);
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (idx < 0) digits[count++] = '-';
  }
  const char *name = kConfTypes[type].name;
  std::size_t len = 0;
  while (name[len] != '\0') ++len;
  if (len + count >= size) return -1;
  for (std::size_t i = 0; i < len; ++i) key[i] = name[i];
  while (count > 0) key[len++] = digits[--count];
  key[len] = '\0';
  return static_cast<int>(len);
}

// Visits every stored value in key order: the plain types, then each slot of the indexed
// ones. visit(type, idx, info) returns false to stop; the result is false when it stopped.
template <typename Visit>
bool ConfForEachStoredValue(Visit visit) {
  for (int t = 0; t < kConfStoredTypes; ++t) {
    const ConfTypeInfo &info = kConfTypes[t];
    for (unsigned int idx = 0; idx < info.slots; ++idx)
      if (!visit(static_cast<HA_CONF_TYPE>(t), idx, info)) return false;
  }
  return true;
}

}  // namespace kovaha

#endif
