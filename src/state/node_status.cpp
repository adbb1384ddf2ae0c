// SPDX-License-Identifier: LGPL-2.1-or-later
// The status of each node and of the pair, folded from one run of the cluster monitor per
// question; the status texts.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "facts/state_status_names.h"
#include "frame/halog.h"
#include "frame/tool_output.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "node";

namespace {

// State bits of a node, from the words after its name on a monitor line.
enum : unsigned int {
  CRM_NODE_UNCLEAN = 0x02,
  CRM_NODE_ONLINE = 0x04,
  CRM_NODE_OFFLINE = 0x08,
  CRM_NODE_STANDBY = 0x10,
  CRM_NODE_ONFAIL = 0x20,
  CRM_NODE_PENDING = 0x40,
};

struct StateWord {
  const char *word;
  unsigned int bit;
};
constexpr StateWord kStateWords[] = {
    {"UNCLEAN", CRM_NODE_UNCLEAN}, {"ONLINE", CRM_NODE_ONLINE}, {"OFFLINE", CRM_NODE_OFFLINE},
    {"STANDBY", CRM_NODE_STANDBY}, {"ONFAIL", CRM_NODE_ONFAIL}, {"PENDING", CRM_NODE_PENDING},
};

// Folds one monitor line into the table. false when the line ends the reading (it begins
// with a colon: the node list is over).
bool FoldMonitorLine(const char *line, std::map<std::string, unsigned int> *table) {
  const char *colon = strchr(line, ':');
  size_t nameLength = colon != nullptr ? static_cast<size_t>(colon - line) : strlen(line);
  if (nameLength == 0) return false;
  // A name that does not fit the 64-byte field can be no configured host name; cutting it
  // could make it equal one, so the line is left out.
  if (nameLength >= kovaha::kHostnameSize || colon == nullptr) return true;
  unsigned int bits = 0;
  for (const StateWord &w : kStateWords) {
    if (strstr(colon, w.word) != nullptr) bits |= w.bit;
  }
  // A line with none of the words leaves the table as it was.
  if (bits != 0) (*table)[std::string(line, nameLength)] |= bits;
  return true;
}

// Runs the monitor once and answers the state bits of name (0 when it is not listed, or on
// any failure).
unsigned int CrmMonNodeStateGet(const char *name) {
  std::map<std::string, unsigned int> table;
  FILE *pipe = KVLIBPopen(kovaha::SysPath(kovaha::kPathCrmMon), "r", "-1", "-S", nullptr);
  if (pipe == nullptr) {
    HA_LOG_ERR("KVLIBPopen: %s", strerror(errno));
  } else {
    // The monitor's exit status does not matter: what it printed counts, if it came whole.
    kovaha::ToolOutcome outcome =
        kovaha::ReadToolOutput(pipe, [&table](char *line) { return FoldMonitorLine(line, &table); });
    if (!outcome.complete) table.clear();
  }
  if (name == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  auto it = table.find(name);
  return it != table.end() ? it->second : 0;
}

_tag_NODE_STATUS_ FoldNodeStatus(unsigned int bits) {
  if (bits & CRM_NODE_ONFAIL) return NODE_STATUS_ERROR;
  if ((bits & ~CRM_NODE_UNCLEAN) == CRM_NODE_OFFLINE) return NODE_STATUS_OFFLINE;
  if (bits & CRM_NODE_OFFLINE) return NODE_STATUS_WARNING_OFFLINE;
  if (!(bits & CRM_NODE_ONLINE)) return NODE_STATUS_UNKNOWN;
  if (bits == CRM_NODE_ONLINE) return NODE_STATUS_ONLINE;
  return NODE_STATUS_WARNING_ONLINE;
}

bool ClusterStackUp() { return KOVAHAIsRunning() != 0 && HAIsRunningCoroPace() != 0; }

}  // namespace

static _tag_NODE_STATUS_ HANodeStatusGetUnguarded(_tag_NODE_TYPE_ node) {
  if (static_cast<int>(node) == 0) return NODE_STATUS_UNKNOWN;
  if (!ClusterStackUp())
    return node == NODE_TYPE_LOCAL || node == NODE_TYPE_HOST0 ? NODE_STATUS_STANDALONE : NODE_STATUS_NONE;

  char self[kovaha::kHostnameSize] = {0};
  char host0[kovaha::kHostnameSize] = {0};
  char host1[kovaha::kHostnameSize] = {0};
  if (GetLocalHostname(self) <= 0) HA_LOG_ERR("Failed to get host name");
  KOVAHAGetConf(HA_CONF_HOST0, 0, host0, sizeof host0);
  KOVAHAGetConf(HA_CONF_HOST1, 0, host1, sizeof host1);

  const char *chosen = nullptr;
  switch (node) {
    case NODE_TYPE_LOCAL:
    case NODE_TYPE_REMOTE: {
      const bool selfIsHost0 = strcmp(host0, self) == 0;
      if (!selfIsHost0 && strcmp(host1, self) != 0) {
        HA_LOG_INFO("Failed to check node %d", static_cast<int>(node));
        return NODE_STATUS_UNKNOWN;
      }
      chosen = (node == NODE_TYPE_LOCAL) == selfIsHost0 ? host0 : host1;
      break;
    }
    case NODE_TYPE_HOST0: chosen = host0; break;
    case NODE_TYPE_HOST1: chosen = host1; break;
    default: return NODE_STATUS_UNKNOWN;
  }
  if (chosen[0] == '\0') return NODE_STATUS_NONE;

  unsigned int bits = CrmMonNodeStateGet(chosen);
  HA_LOG_INFO("node:%d. crmst:0x%x", static_cast<int>(node), bits);
  return FoldNodeStatus(bits);
}

_tag_NODE_STATUS_ HANodeStatusGet(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(NODE_STATUS_UNKNOWN, [&] { return HANodeStatusGetUnguarded(node); });
}

const char *HANodeStatusStr(_tag_NODE_STATUS_ status) {
  return kovaha::NodeStatusNameOf(static_cast<int>(status));
}

int HAStatusGet(void) {
  if (!ClusterStackUp()) return HA_STATUS_STANDALONE;
  const _tag_NODE_STATUS_ s0 = HANodeStatusGet(NODE_TYPE_HOST0);
  const _tag_NODE_STATUS_ s1 = HANodeStatusGet(NODE_TYPE_HOST1);
  if (s0 == NODE_STATUS_STANDALONE || s1 == NODE_STATUS_STANDALONE) return HA_STATUS_STANDALONE;
  if (s0 == NODE_STATUS_ONLINE) {
    if (s1 == NODE_STATUS_ONLINE) return HA_STATUS_NORMAL;
    if (s1 == NODE_STATUS_ERROR) return HA_STATUS_ERROR;
    if (s1 == NODE_STATUS_NONE) return HA_STATUS_SINGLE_NODE;
    return HA_STATUS_WARNING;
  }
  if (s0 == NODE_STATUS_ERROR || s1 == NODE_STATUS_ERROR) return HA_STATUS_ERROR;
  if (s1 == NODE_STATUS_ONLINE && s0 == NODE_STATUS_NONE) return HA_STATUS_SINGLE_NODE;
  return HA_STATUS_WARNING;
}
