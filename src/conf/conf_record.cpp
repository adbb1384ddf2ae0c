// SPDX-License-Identifier: LGPL-2.1-or-later
// The whole configuration as one record, its reset to the defaults and the removal of the
// other node's values.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/conf_keys.h"
#include "frame/halog.h"
#include "frame/sz_owners.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

// The record is exchanged with the package's other programs: its layout must not move.
static_assert(offsetof(HA_CONF_STRUCT, drbd_if) == 0);
static_assert(offsetof(HA_CONF_STRUCT, drbd_if_origin) == 16);
static_assert(offsetof(HA_CONF_STRUCT, drbd_ip0) == 32);
static_assert(offsetof(HA_CONF_STRUCT, drbd_ip1) == 52);
static_assert(offsetof(HA_CONF_STRUCT, drbd_netmask) == 72);
static_assert(offsetof(HA_CONF_STRUCT, drbd_bond_mode_origin) == 92);
static_assert(offsetof(HA_CONF_STRUCT, drbd_mtu_origin) == 94);
static_assert(offsetof(HA_CONF_STRUCT, host0) == 100);
static_assert(offsetof(HA_CONF_STRUCT, host1) == 164);
static_assert(offsetof(HA_CONF_STRUCT, ip0) == 228);
static_assert(offsetof(HA_CONF_STRUCT, ip1) == 248);
static_assert(offsetof(HA_CONF_STRUCT, corosync_key) == 268);
static_assert(offsetof(HA_CONF_STRUCT, ha_sn) == 278);
static_assert(offsetof(HA_CONF_STRUCT, ha_sn_custom) == 314);
static_assert(offsetof(HA_CONF_STRUCT, ha_model) == 346);
static_assert(offsetof(HA_CONF_STRUCT, ha_unique) == 362);
static_assert(offsetof(HA_CONF_STRUCT, ha_hostname) == 426);
static_assert(offsetof(HA_CONF_STRUCT, ha_if_main) == 490);
static_assert(offsetof(HA_CONF_STRUCT, ha_gateway) == 506);
static_assert(offsetof(HA_CONF_STRUCT, ha_if) == 526);
static_assert(offsetof(HA_CONF_STRUCT, ha_ip) == 718);
static_assert(offsetof(HA_CONF_STRUCT, ha_netmask) == 958);
static_assert(offsetof(HA_CONF_STRUCT, ha_if_enabled) == 1198);
static_assert(offsetof(HA_CONF_STRUCT, ha_bond_if) == 1294);
static_assert(offsetof(HA_CONF_STRUCT, ha_bond_ip) == 1486);
static_assert(offsetof(HA_CONF_STRUCT, ha_bond_netmask) == 1726);
static_assert(offsetof(HA_CONF_STRUCT, ha_bond_if_enabled) == 1966);
static_assert(offsetof(HA_CONF_STRUCT, ha_mac_) == 2062);
static_assert(offsetof(HA_CONF_STRUCT, mac0_) == 2278);
static_assert(offsetof(HA_CONF_STRUCT, mac1_) == 2494);
static_assert(offsetof(HA_CONF_STRUCT, begin_time) == 2710);
static_assert(offsetof(HA_CONF_STRUCT, is_hybrid) == 2742);
static_assert(offsetof(HA_CONF_STRUCT, model_group) == 2750);
static_assert(offsetof(HA_CONF_STRUCT, model0) == 2766);
static_assert(offsetof(HA_CONF_STRUCT, model1) == 2830);
static_assert(offsetof(HA_CONF_STRUCT, lan_num) == 2894);
static_assert(sizeof(HA_CONF_STRUCT) == 2902);

namespace {

constexpr int kHashCapacity = 1024;

// Visits every value of the record in key order: the plain types 0..24, then the 12 slots
// of each indexed type. visit(type, key, offset, width) gets the value's place in the
// record and returns false to stop; the result is false when it stopped.
template <typename Visit>
bool ForEachValue(Visit visit) {
  for (int t = 0; t < kovaha::kConfStoredTypes; ++t) {
    const auto type = static_cast<HA_CONF_TYPE>(t);
    const kovaha::ConfTypeInfo &f = kovaha::kConfTypes[t];
    for (unsigned int idx = 0; idx < f.slots; ++idx) {
      char key[kovaha::kConfKeySize] = {0};
      kovaha::ConfKeyNameGet(type, idx, key);
      if (!visit(type, key, f.offset + idx * f.width, f.width)) return false;
    }
  }
  return true;
}

}  // namespace

int HAConfStructGet(HA_CONF_STRUCT *conf) {
  if (conf == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // One read of the file: every field comes from the same version of it, also while another
  // process rewrites it, and the cost is one parse whatever the number of keys.
  kovaha::SzHash pairs(kHashCapacity);
  const bool read = pairs && KVLIBFileGetPair(SysPath(kovaha::kPathHaConf), pairs.addr()) != -1;
  int result = -1;
  ForEachValue([&](HA_CONF_TYPE type, const char *key, size_t offset, size_t width) {
    const char *value = read ? KVLIBSzHashGetValue(pairs.get(), key) : nullptr;
    if (!read) {
      HA_LOG_ERR("Failed to get key:%s", key);
    } else if (value == nullptr) {
      // Slot keys are written as a full set, so a gap there is an error; a plain key may
      // simply not be in use.
      if (type >= kovaha::kConfIndexedFirst)
        HA_LOG_ERR("There is no key:%s", key);
      else
        HA_LOG_DEBUG("There is no key:%s", key);
    } else {
      // Cut to the field's width, terminated.
      char *field = reinterpret_cast<char *>(conf) + offset;
      const size_t len = strnlen(value, width - 1);
      memcpy(field, value, len);
      field[len] = '\0';
      result = 0;
    }
    return true;
  });
  return result;
}

static int HAConfStructSetUnguarded(const HA_CONF_STRUCT *conf) {
  kovaha::SzHash hash(kHashCapacity);
  if (!hash) {
    HA_LOG_ERR("Failed to alloc");
    return -1;
  }
  if (conf == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  bool refused = false;
  const bool filled = ForEachValue([&](HA_CONF_TYPE type, const char *key, size_t offset, size_t width) {
    // The corosync key is the cluster's shared secret, set up by its own path, never from a
    // record.
    if (type == HA_CONF_COROSYNC_KEY) return true;
    // A caller's field need not be terminated within its width; take no more than the width.
    const char *field = reinterpret_cast<const char *>(conf) + offset;
    const std::string value(field, strnlen(field, width));
    if (!kovaha::ConfValueIsStorable(value.c_str())) {
      refused = true;
      return false;
    }
    if (KVLIBSzHashSetValue(hash.addr(), key, value.c_str()) < 0) {
      HA_LOG_ERR("Failed to set hash, key: %s, value: %s", key, value.c_str());
      return false;
    }
    return true;
  });
  if (refused) {
    // A line break in a field would put a key of its own into ha.conf.
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (!filled) return -1;
  if (KVLIBFileSetKeys(SysPath(kovaha::kPathHaConf), hash.get(), 0, kovaha::kConfLineFormat) <= 0) {
    HA_LOG_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  return 0;
}

int HAConfStructSet(const HA_CONF_STRUCT *conf) {
  return kovaha::NoThrow(-1, [&] { return HAConfStructSetUnguarded(conf); });
}

int KOVAHAResetConf() {
  const SysPath conf(kovaha::kPathHaConf);
  const SysPath defaults(kovaha::kPathHaConfDefaults);
  if (KVLIBFileExist(defaults) == 1) {
    if (KVLIBExec(SysPath(kovaha::kPathCp), "-f", defaults, conf, nullptr) != 0) {
      HA_LOG_ERR("Failed to copy ha.conf.");
      return -1;
    }
    return 0;
  }

  // No defaults shipped: keep every key and empty its value.
  kovaha::SzHash hash(kHashCapacity);
  kovaha::SzList keys(kHashCapacity);
  if (!hash || !keys) {
    HA_LOG_ERR("Failed to alloc.");
    return -1;
  }
  if (KVLIBFileGetPair(conf, hash.addr()) == -1) {
    HA_LOG_ERR("Failed to get pair.");
    return -1;
  }
  if (KVLIBSzHashEnumKey(hash.get(), keys.addr()) == -1) {
    HA_LOG_ERR("Failed to enum key.");
    return -1;
  }
  // A file without pairs is already reset; writing an empty set would only report failure.
  if (keys.get()->nCount == 0) return 0;
  for (int i = 0; i < keys.get()->nCount; ++i) {
    const char *key = KVLIBSzListGet(keys.get(), i);
    if (KVLIBSzHashSetValue(hash.addr(), key, "") < 0)
      HA_LOG_ERR("Failed to set hash key(%s) for empty string value.", key);
  }
  if (KVLIBFileSetKeys(conf, hash.get(), 0, kovaha::kConfLineFormat) <= 0) {
    HA_LOG_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  return 0;
}

int KOVAHACleanConfRemote() {
  // The remote types resolve afresh at each write. Once the other node's host name is
  // emptied the resolution stays put: on host0 the other node is host1 by name, and on the
  // other node the emptied host0 no longer matches its own name.
  if (KOVAHASetConf(HA_CONF_IS_HYBRID, 0, "false") != 0) {
    HA_LOG_ERR("failed to clean is_hybrid.");
    return -1;
  }
  if (KOVAHASetConf(HA_CONF_REMOTE_HOST, 0, "") != 0) {
    HA_LOG_ERR("failed to clean remote host.");
    return -1;
  }
  if (KOVAHASetConf(HA_CONF_REMOTE_IP, 0, "") != 0) {
    HA_LOG_ERR("failed to clean remote ip.");
    return -1;
  }
  for (int idx = 0; idx < static_cast<int>(kovaha::kConfSlots); ++idx) {
    if (KOVAHASetConf(HA_CONF_REMOTE_MAC, idx, "") != 0) {
      HA_LOG_ERR("failed to clean remote mac.");
      return -1;
    }
  }
  return 0;
}
