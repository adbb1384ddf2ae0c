// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration slots of network interfaces. Plain interfaces and bonds each have a
// family of four keys (name, address, netmask, enabled), each indexed by the interface
// number: the slot of eth2 and of ovs_eth2 is the plain family's index 2, that of bond1
// the bond family's index 1.
#ifndef KOVAHA_CONF_IF_SETTINGS_H
#define KOVAHA_CONF_IF_SETTINGS_H

#include "kovaha_conf.h"

namespace kovaha {

// The fields of a family follow its name key in the order of HA_IF_CONF_FIELD.
static_assert(HA_CONF_IF + HA_IF_CONF_IP == HA_CONF_IP && HA_CONF_IF + HA_IF_CONF_NETMASK == HA_CONF_NETMASK &&
              HA_CONF_IF + HA_IF_CONF_ENABLED == HA_CONF_IF_ENABLED);
static_assert(HA_CONF_BOND_IF + HA_IF_CONF_IP == HA_CONF_BOND_IP &&
              HA_CONF_BOND_IF + HA_IF_CONF_NETMASK == HA_CONF_BOND_NETMASK &&
              HA_CONF_BOND_IF + HA_IF_CONF_ENABLED == HA_CONF_BOND_IF_ENABLED);

struct IfSlot {
  HA_CONF_TYPE family;  // the family's name key: HA_CONF_IF or HA_CONF_BOND_IF
  int number;           // the interface number, the index of each of the family's keys

  HA_CONF_TYPE Type(HA_IF_CONF_FIELD field) const { return static_cast<HA_CONF_TYPE>(family + field); }
  bool IsBond() const { return family == HA_CONF_BOND_IF; }
};

// The values of a slot's enabled key.
inline constexpr char kIfEnabled[] = "true";
inline constexpr char kIfDisabled[] = "false";

// The families, in the order the HA interfaces of one number are listed: plain, then bond.
inline constexpr HA_CONF_TYPE kIfFamilies[] = {HA_CONF_IF, HA_CONF_BOND_IF};

// Splits ifname into its slot; false after the splitter logged or recorded why.
bool IfSlotGet(const char *ifname, IfSlot *slot);

// 1 when ifname is configured in its slot and enabled, 0 when configured but not enabled,
// -1 otherwise (the reason in the last-error record or the log).
int HAInterfaceEnabledGet(const char *ifname);

}  // namespace kovaha

#endif
