// SPDX-License-Identifier: LGPL-2.1-or-later
// The role of a node in the resource chain, from where the resource manager places the
// chain's dummies and the four replicated sets. It stands beside the resource queries it is
// made of; its declarations are among the node's state in kovaha_state.h.
#include "conf/conf_keys.h"
#include "facts/crm_resource_chain.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "node";

_tag_NODE_ROLE_TYPE_ HANodeRoleTypeGet(_tag_NODE_TYPE_ node) {
  if (node != NODE_TYPE_LOCAL && node != NODE_TYPE_REMOTE) return NODE_ROLE_UNKNOWN;
  if (KOVAHAIsRunning() == 0) return NODE_ROLE_UNKNOWN;
  // The marker is this machine's; it decides for the remote node too.
  if (KOVAHAIsSafemode() == 1) return NODE_ROLE_SAFEMODE;
  if (HANodeStatusGet(node) != NODE_STATUS_ONLINE) return NODE_ROLE_UNKNOWN;

  char name[kovaha::kHostnameSize] = {0};
  if (HAGetNodeHostName(node, name, sizeof name) == 0) {
    HA_LOG_ERR("Failed to get node's hostname");
    return NODE_ROLE_UNKNOWN;
  }
  if (HACrmIsResourceRunningAt(name, kovaha::kCrmResDummyEnd) == 1) return NODE_ROLE_ACTIVE;
  if (HACrmIsResourceRunningAt(name, kovaha::kCrmResDummyStart) == 1) return NODE_ROLE_ACTIVE_INCOMPLETE;
  for (const char *set : kovaha::kCrmReplicatedSets) {
    if (HACrmIsResourceRunningAt(name, set) != 1) return NODE_ROLE_PASSIVE_INCOMPLETE;
  }
  return NODE_ROLE_PASSIVE;
}

_tag_NODE_ROLE_TYPE_ KOVAHANodeRoleGet(void) {
  kovaha::PriorityBracket bracket;
  return HANodeRoleTypeGet(NODE_TYPE_LOCAL);
}
