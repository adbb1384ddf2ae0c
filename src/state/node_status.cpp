// SPDX-License-Identifier: LGPL-2.1-or-later
// The status of each node and of the pair, folded from one run of the cluster monitor per
// question; the status texts.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "facts/state_status_names.h"
#include "frame/halog.h"
#include "frame/tool_output.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"
#include "state/node_status.h"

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
  std::string_view word;
  unsigned int bit;
};
constexpr StateWord kStateWords[] = {
    {"UNCLEAN", CRM_NODE_UNCLEAN}, {"ONLINE", CRM_NODE_ONLINE}, {"OFFLINE", CRM_NODE_OFFLINE},
    {"STANDBY", CRM_NODE_STANDBY}, {"ONFAIL", CRM_NODE_ONFAIL}, {"PENDING", CRM_NODE_PENDING},
};

using NodeStates = std::map<std::string, unsigned int, std::less<>>;

constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The shortest state word: a word can start at a position only where the character this
// many places on is a capital too.
constexpr size_t kShortestStateWord = 6;
static_assert([] {
  for (const StateWord &w : kStateWords) {
    if (w.word.size() < kShortestStateWord) return false;
    for (char c : w.word) {
      if (!IsUpper(c)) return false;
    }
  }
  return true;
}());

// The bits of the state words anywhere in text. Every word is six capitals or more, and
// the lines are mostly small letters: where the sixth character on is no capital, no word
// starts at any of the six places up to it, so the search looks at one character in six
// there and compares words only within runs of capitals.
unsigned int StateBitsIn(std::string_view text) {
  unsigned int bits = 0;
  for (size_t at = 0; at + kShortestStateWord <= text.size();) {
    if (!IsUpper(text[at + kShortestStateWord - 1])) {
      at += kShortestStateWord;
      continue;
    }
    const std::string_view rest = text.substr(at);
    for (const StateWord &w : kStateWords) {
      if (rest[0] == w.word[0] && rest.compare(0, w.word.size(), w.word) == 0) bits |= w.bit;
    }
    ++at;
  }
  return bits;
}

// Folds one monitor line (read as a C string, up to its first NUL byte) into the table.
// false when the line ends the reading (it begins with a colon: the node list is over).
bool FoldMonitorLine(std::string_view line, NodeStates *table) {
  const void *nul = memchr(line.data(), '\0', line.size());
  if (nul != nullptr) line = line.substr(0, static_cast<size_t>(static_cast<const char *>(nul) - line.data()));
  const size_t colon = line.find(':');
  const size_t nameLength = colon != std::string_view::npos ? colon : line.size();
  if (nameLength == 0) return false;
  // A name that does not fit the 64-byte field can be no configured host name; cutting it
  // could make it equal one, so the line is left out.
  if (nameLength >= kovaha::kHostnameSize || colon == std::string_view::npos) return true;
  const unsigned int bits = StateBitsIn(line.substr(colon));
  // A line with none of the words leaves the table as it was.
  if (bits == 0) return true;
  const std::string_view name = line.substr(0, nameLength);
  auto it = table->find(name);
  if (it == table->end()) it = table->emplace(std::string(name), 0).first;
  it->second |= bits;
  return true;
}

// Runs the monitor once and answers the state bits of name (0 when it is not listed, or on
// any failure).
unsigned int CrmMonNodeStateGet(const char *name) {
  NodeStates table;
  FILE *pipe = KVLIBPopen(kovaha::SysPath(kovaha::kPathCrmMon), "r", "-1", "-S", nullptr);
  if (pipe == nullptr) {
    HA_LOG_ERR("KVLIBPopen: %s", strerror(errno));
  } else {
    // The monitor's exit status does not matter: what it printed counts, if it came whole.
    kovaha::ToolOutcome outcome = kovaha::ReadToolLines(
        pipe, kovaha::kPathCrmMon, [&table](std::string_view line) { return FoldMonitorLine(line, &table); });
    if (!outcome.complete) table.clear();
  }
  if (name == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  auto it = table.find(std::string_view(name));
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

_tag_NODE_STATUS_ StatusWithoutTheStack(_tag_NODE_TYPE_ node) {
  return node == NODE_TYPE_LOCAL || node == NODE_TYPE_HOST0 ? NODE_STATUS_STANDALONE : NODE_STATUS_NONE;
}

// The status of node once the cluster stack was found up in the same call; the name the
// monitor was asked about into name (left as it was when none was).
_tag_NODE_STATUS_ StatusWithTheStackUp(_tag_NODE_TYPE_ node, char *name) {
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
  snprintf(name, kovaha::kHostnameSize, "%s", chosen);
  return FoldNodeStatus(bits);
}

_tag_NODE_STATUS_ StatusWithHaEnabled(_tag_NODE_TYPE_ node, char *name) {
  name[0] = '\0';
  if (static_cast<int>(node) == 0) return NODE_STATUS_UNKNOWN;
  if (HAIsRunningCoroPace() == 0) return StatusWithoutTheStack(node);
  return StatusWithTheStackUp(node, name);
}

}  // namespace

_tag_NODE_STATUS_ kovaha::NodeStatusWithHaEnabled(_tag_NODE_TYPE_ node, char *name) {
  return kovaha::NoThrow(NODE_STATUS_UNKNOWN, [&] { return StatusWithHaEnabled(node, name); });
}

static _tag_NODE_STATUS_ HANodeStatusGetUnguarded(_tag_NODE_TYPE_ node) {
  if (static_cast<int>(node) == 0) return NODE_STATUS_UNKNOWN;
  if (!ClusterStackUp()) return StatusWithoutTheStack(node);
  char name[kovaha::kHostnameSize];
  return StatusWithTheStackUp(node, name);
}

_tag_NODE_STATUS_ HANodeStatusGet(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(NODE_STATUS_UNKNOWN, [&] { return HANodeStatusGetUnguarded(node); });
}

const char *HANodeStatusStr(_tag_NODE_STATUS_ status) {
  return kovaha::NoThrow(kovaha::NodeStatusNameOf(NODE_STATUS_UNKNOWN),
                         [&] { return kovaha::NodeStatusNameOf(static_cast<int>(status)); });
}

static int HAStatusGetUnguarded(void) {
  if (!ClusterStackUp()) return HA_STATUS_STANDALONE;
  // Each node as HANodeStatusGet answers it, the stack just seen up.
  const auto statusOf = [](_tag_NODE_TYPE_ node) {
    char name[kovaha::kHostnameSize];
    return kovaha::NoThrow(NODE_STATUS_UNKNOWN, [&] { return StatusWithTheStackUp(node, name); });
  };
  const _tag_NODE_STATUS_ s0 = statusOf(NODE_TYPE_HOST0);
  const _tag_NODE_STATUS_ s1 = statusOf(NODE_TYPE_HOST1);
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

// A pair whose status could not be worked out is not known to be well: a warning, as when
// neither node's status can be told.
int HAStatusGet(void) {
  return kovaha::NoThrow(static_cast<int>(HA_STATUS_WARNING), [&] { return HAStatusGetUnguarded(); });
}
