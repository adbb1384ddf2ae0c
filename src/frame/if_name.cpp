// SPDX-License-Identifier: LGPL-2.1-or-later
// Kind and number of a network interface, told from its name.
#include <stdio.h>
#include <string.h>

#include "base/no_throw.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "ha";

namespace {

struct IfPrefix {
  const char *prefix;
  HA_IF_TYPE type;
};

// Looked at in this order; "ovs_..." never matches an earlier row.
constexpr IfPrefix kIfPrefixes[] = {
    {"eth", HA_IF_TYPE_ETH},
    {"bond", HA_IF_TYPE_BOND},
    {"ovs_eth", HA_IF_TYPE_OVS_ETH},
    {"ovs_bond", HA_IF_TYPE_OVS_BOND},
};

}  // namespace

HA_IF_TYPE HAGetInterfaceType(const char *name) {
  return kovaha::NoThrow(HA_IF_TYPE_INVALID, [&] {
    if (name == nullptr) {
      HA_ERR_SET(ERR_BAD_PARAMETER);
      return HA_IF_TYPE_INVALID;
    }
    for (const IfPrefix &row : kIfPrefixes)
      if (strncmp(name, row.prefix, strlen(row.prefix)) == 0) return row.type;
    return HA_IF_TYPE_INVALID;
  });
}

static int HAGetInterfaceTypeAndIndexUnguarded(const char *name, HA_IF_NAME_INFO &info) {
  if (name == nullptr) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
  }
  info.type = HAGetInterfaceType(name);
  if (info.type == HA_IF_TYPE_INVALID) {
    HA_ERR_SET(ERR_NOT_SUPPORTED);
    return -1;
  }
  // The number is at most two characters long (sign included): eth123 is number 12.
  if (sscanf(name, "%*8[a-z_]%2d", &info.index) != 1) {
    HA_LOG_ERR("Failed to get index from %s", name);
    return -1;
  }
  return 0;
}

int HAGetInterfaceTypeAndIndex(const char *name, HA_IF_NAME_INFO &info) {
  return kovaha::NoThrow(-1, [&] { return HAGetInterfaceTypeAndIndexUnguarded(name, info); });
}
