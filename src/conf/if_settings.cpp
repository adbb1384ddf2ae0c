// SPDX-License-Identifier: LGPL-2.1-or-later
// Per-interface settings of the configuration, read through the slot of an interface.
#include <errno.h>
#include <string.h>

#include "base/no_throw.h"
#include "conf/if_settings.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"

// Turns an interface name into a slot, a key family plus a number, and reads that slot's values
// from the configuration. Each reader calls IfSlotGet first, then adds a field to the family to
// get the type that KOVAHAGetConf takes. HAInterfaceEnabledGet and KOVAHAGetIFConfInfo also refuse
// to answer while KOVAHAIsRunning gives 0; KOVAHAGetConfByIF does not ask.
static constexpr char kLogUnit[] = "conf";

namespace {

constexpr int kEnabledFlagSize = 8;

}  // namespace

namespace kovaha {

bool IfSlotGet(const char *ifname, IfSlot *slot) {
  HA_IF_NAME_INFO info;
  // On failure slot stays unwritten, so a caller must not use it after false.
  if (HAGetInterfaceTypeAndIndex(ifname, info) != 0) return false;
  const bool bond = info.type == HA_IF_TYPE_BOND || info.type == HA_IF_TYPE_OVS_BOND;
  slot->family = bond ? HA_CONF_BOND_IF : HA_CONF_IF;
  slot->number = info.index;
  return true;
}

int HAInterfaceEnabledGet(const char *ifname) {
  if (KOVAHAIsRunning() == 0) {
    HA_ERR_SET(ERR_NOT_SUPPORTED);
    return -1;
  }
  if (ifname == nullptr || ifname[0] == '\0') {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
  }
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) return -1;
  char stored[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_NAME), slot.number, stored, sizeof stored) != 0) {
    HA_LOG_ERR("Failed to get %s enabled in ha.conf", ifname);
    return -1;
  }
  // eth2 and ovs_eth2 share a slot: only the interface the slot was configured for counts.
  if (strncmp(stored, ifname, sizeof stored) != 0) {
    HA_LOG_DEBUG("Failed to get %s in ha.conf [%s]", ifname, stored);
    return -1;
  }
  char enabled[kEnabledFlagSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_ENABLED), slot.number, enabled, sizeof enabled) != 0) {
    HA_LOG_ERR("Failed to get %s enabled in ha.conf", ifname);
    return -1;
  }
  // Only the exact text "true" counts as enabled; an empty or differently written value gives 0,
  // not an error.
  return strcmp(enabled, kIfEnabled) == 0 ? 1 : 0;
}

}  // namespace kovaha

using kovaha::IfSlot;
using kovaha::IfSlotGet;

int KOVAHAGetConfByIF(unsigned int field, const char *ifname, char *buf, int size) {
  return kovaha::NoThrow(-1, [&] {
    if (ifname == nullptr || buf == nullptr || size < 1 || field > HA_IF_CONF_ENABLED) {
      HA_LOG_ERRNO_TEXT(EINVAL);
      return -1;
    }
    IfSlot slot;
    if (!IfSlotGet(ifname, &slot)) return -1;
    return KOVAHAGetConf(slot.Type(static_cast<HA_IF_CONF_FIELD>(field)), slot.number, buf, size);
  });
}

static int KOVAHAGetIFConfInfoUnguarded(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize,
                                        int *enabled) {
  kovaha::PriorityBracket bracket;
  if (ifname == nullptr || ip == nullptr || netmask == nullptr || enabled == nullptr || ipSize < 1 || netmaskSize < 1) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() == 0) return -1;
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) {
    HA_LOG_ERR("Failed to parse interface %s", ifname);
    return -1;
  }
  memset(ip, 0, static_cast<size_t>(ipSize));
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_IP), slot.number, ip, ipSize) != 0) {
    HA_LOG_ERR("Failed to get ip from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  memset(netmask, 0, static_cast<size_t>(netmaskSize));
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_NETMASK), slot.number, netmask, netmaskSize) != 0) {
    HA_LOG_ERR("Failed to get netmask from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  char flag[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_ENABLED), slot.number, flag, sizeof flag) != 0) {
    HA_LOG_ERR("Failed to get if enabled from conf. [%s] %d.", ifname, slot.number);
    return -1;
  }
  *enabled = strcmp(flag, kovaha::kIfEnabled) == 0 ? 1 : 0;
  return 0;
}

int KOVAHAGetIFConfInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize, int *enabled) {
  return kovaha::NoThrow(
      -1, [&] { return KOVAHAGetIFConfInfoUnguarded(ifname, ip, ipSize, netmask, netmaskSize, enabled); });
}
