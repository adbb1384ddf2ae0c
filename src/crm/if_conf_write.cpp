// SPDX-License-Identifier: LGPL-2.1-or-later
// An interface's settings written into the configuration, and the service address
// restarted so that it follows them at once.
#include <errno.h>

#include "base/no_throw.h"
#include "conf/if_settings.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "kovaha_crm.h"

// The interface settings' unit.
static constexpr char kLogUnit[] = "conf";

using kovaha::IfSlot;
using kovaha::IfSlotGet;
using kovaha::kIfDisabled;
using kovaha::kIfEnabled;

static int KOVAHASetIFConfInfoUnguarded(const char *ifname, const char *ip, const char *netmask, int enabled) {
  kovaha::PriorityBracket bracket;
  const char *flag = enabled == 1 ? kIfEnabled : kIfDisabled;
  if (ifname == nullptr || ip == nullptr || netmask == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // The three strings are written only for an enabled interface; then each is refused
  // before anything is written or restarted, since a line break would put a key of its own
  // into ha.conf. Disabling writes none of them, so their content cannot stop it.
  if (enabled == 1 && (!kovaha::ConfValueIsStorable(ifname) || !kovaha::ConfValueIsStorable(ip) ||
                       !kovaha::ConfValueIsStorable(netmask))) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() == 0) {
    HA_LOG_ERR("ha not runnign");
    return -1;
  }
  IfSlot slot;
  if (!IfSlotGet(ifname, &slot)) {
    HA_LOG_ERR("Failed to parse interface %s", ifname);
    return -1;
  }
  // The service address is restarted whatever was written: it must follow the
  // configuration as it now stands, and the caller learns only whether that worked.
  auto write = [&](HA_IF_CONF_FIELD field, const char *value) {
    if (KOVAHASetConf(slot.Type(field), slot.number, value) != 0)
      HA_LOG_ERR("Failed to set config:%d. idx:%d.", slot.Type(field), slot.number);
  };
  if (enabled == 1) {
    write(HA_IF_CONF_NAME, ifname);
    write(HA_IF_CONF_IP, ip);
    write(HA_IF_CONF_NETMASK, netmask);
  }
  write(HA_IF_CONF_ENABLED, flag);
  if (HACrmRestartIP() < 0) {
    HA_LOG_ERR("Failed to restart ip.");
    return -1;
  }
  return 0;
}

int KOVAHASetIFConfInfo(const char *ifname, const char *ip, const char *netmask, int enabled) {
  return kovaha::NoThrow(-1, [&] { return KOVAHASetIFConfInfoUnguarded(ifname, ip, netmask, enabled); });
}
