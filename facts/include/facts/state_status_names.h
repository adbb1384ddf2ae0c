// SPDX-License-Identifier: LGPL-2.1-or-later
// The names of node statuses, cluster statuses and node roles, one table each: the texts
// HANodeStatusStr answers, and the words kovahactl prints; and the rule of a node that is
// up. Header-only, so that kovahactl uses the tables without the library's internals.
#ifndef KOVAHA_FACTS_STATE_STATUS_NAMES_H
#define KOVAHA_FACTS_STATE_STATUS_NAMES_H

#include <cstddef>

#include "kovaha_state.h"

namespace kovaha {

// Indexed by status; the texts are part of the interface (HANodeStatusStr).
inline constexpr const char *kNodeStatusNames[] = {"unknown",        "standalone",      "none",    "online",
                                                   "warning_online", "warning_offline", "offline", "error"};
static_assert(sizeof kNodeStatusNames / sizeof kNodeStatusNames[0] == NODE_STATUS_ERROR + 1);

// The text of a node status; a value outside the list reads as unknown.
constexpr const char *NodeStatusNameOf(int status) {
  return status >= NODE_STATUS_UNKNOWN && status <= NODE_STATUS_ERROR ? kNodeStatusNames[status]
                                                                      : kNodeStatusNames[NODE_STATUS_UNKNOWN];
}

// Whether a node of that status is up in the cluster: online, or online with a warning (in
// standby, or with a failed operation). A peer that is up takes messages; this node must be
// up for the CIB to be asked.
constexpr bool NodeStatusIsUp(int status) {
  return status == NODE_STATUS_ONLINE || status == NODE_STATUS_WARNING_ONLINE;
}

// What a status or role reads as when it is none of its table's.
inline constexpr char kUnknownName[] = "unknown";

struct StatusName {
  int value;
  const char *name;
};

// The cluster statuses of HAStatusGet.
inline constexpr StatusName kClusterStatusNames[] = {{HA_STATUS_NORMAL, "normal"},
                                                     {HA_STATUS_WARNING, "warning"},
                                                     {HA_STATUS_ERROR, "error"},
                                                     {HA_STATUS_STANDALONE, "standalone"},
                                                     {HA_STATUS_SINGLE_NODE, "single_node"}};

// The roles of a node, NODE_ROLE_UNKNOWN aside.
inline constexpr StatusName kNodeRoleNames[] = {{NODE_ROLE_ACTIVE, "active"},
                                                {NODE_ROLE_PASSIVE, "passive"},
                                                {NODE_ROLE_PASSIVE_INCOMPLETE, "passive_incomplete"},
                                                {NODE_ROLE_ACTIVE_INCOMPLETE, "active_incomplete"},
                                                {NODE_ROLE_SAFEMODE, "safemode"}};

template <std::size_t N>
constexpr const char *StatusNameIn(const StatusName (&table)[N], int value) {
  for (const StatusName &row : table)
    if (row.value == value) return row.name;
  return kUnknownName;
}

constexpr const char *ClusterStatusNameOf(int status) { return StatusNameIn(kClusterStatusNames, status); }
constexpr const char *NodeRoleNameOf(int role) { return StatusNameIn(kNodeRoleNames, role); }

}  // namespace kovaha

#endif
