// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a resource runs and whether it is configured, read from the resource tool at each
// call; and the role of a node in the resource chain, made of these queries: where the
// resource manager places the chain's dummies and the four replicated sets (its
// declarations are among the node's state in kovaha_state.h).
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "crm/crm_internal.h"
#include "facts/crm_resource_chain.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "frame/tool_output.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "state/node_status.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

// crm_resource's exit status when there is nothing to report (no such resource running,
// no resource configured): an empty answer, not a failure. The appliance's tools answer
// 234; current Pacemaker answers 105 ("no such object") for the same two cases.
constexpr int kCrmResourceNothing = 234;
constexpr int kCrmResourceNoSuchObject = 105;

// Where a resource runs: "resource R is running on: NODE [Master]" per node.
constexpr CrmArgv LocateResourceCommand(const char *resource) {
  return {kPathCrmResource, "--resource", resource, "--locate"};
}
// The configured resources, one per line.
constexpr CrmArgv kListResources = {kPathCrmResource, "--list-raw"};

// Takes the name a trimmed, non-empty output line carries, if any, into names.
using LineReader = void (*)(const char *line, std::set<std::string> *names);

// --locate: "resource R is running on: NODE [Master]"; the node name starts past the
// colon and its one blank and ends before the next blank.
void ReadLocationLine(const char *line, std::set<std::string> *names) {
  const char *colon = strchr(line, ':');
  if (colon == nullptr) return;
  // A colon at the very end or followed by one character leaves no room for a name.
  if (strlen(colon) < 3) return;
  const char *start = colon + 2;
  size_t length = strcspn(start, " \t");
  if (length > 0) names->emplace(start, length);
}

// --list-raw: one resource per line; instances carry ":<n>" after the primitive's name.
void ReadResourceLine(const char *line, std::set<std::string> *names) {
  const char *colon = strrchr(line, ':');
  size_t length = colon != nullptr ? static_cast<size_t>(colon - line) : strlen(line);
  if (length > 0) names->emplace(line, length);
}

// Reads the tool's whole output and reaps it: the number of distinct names, 0 for exit
// status 234 or 105, -1 for a read error, an abnormal end or any other exit status. *out is
// replaced unless the result is -1.
int ReadNames(FILE *pipe, LineReader reader, std::set<std::string> *out) {
  std::set<std::string> names;
  ToolOutcome outcome = ReadToolOutput(pipe, kPathCrmResource, [&](char *line) {
    KVLIBStrTrimSpace(line, 0);
    if (line[0] != '\0') reader(line, &names);
    return true;
  });
  const int status = outcome.status;
  if (!outcome.complete || status == -1 || !WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) == kCrmResourceNothing || WEXITSTATUS(status) == kCrmResourceNoSuchObject) {
    names.clear();
  } else if (WEXITSTATUS(status) != 0) {
    return -1;
  }
  out->swap(names);
  return static_cast<int>(out->size());
}

}  // namespace

int CrmGetResourceLocations(const char *resource, std::set<std::string> *locations) {
  if (resource == nullptr || locations == nullptr) return -1;
  FILE *pipe = CrmOpenArgv(LocateResourceCommand(resource));
  if (pipe == nullptr) return -1;
  return ReadNames(pipe, ReadLocationLine, locations);
}

int CrmGetResourceList(std::set<std::string> *resources) {
  if (resources == nullptr) return -1;
  FILE *pipe = CrmOpenArgv(kListResources);
  if (pipe == nullptr) return -1;
  return ReadNames(pipe, ReadResourceLine, resources);
}

}  // namespace kovaha

using namespace kovaha;

int kovaha::CrmResourceRunsAt(const char *host, const char *resource) {
  return kovaha::NoThrow(0, [&] {
    std::set<std::string> locations;
    if (CrmGetResourceLocations(resource, &locations) == -1) {
      HA_LOG_ERR("Failed to get resource location of %s", resource);
      return 0;
    }
    if (host == nullptr) return locations.empty() ? 0 : 1;
    return locations.count(host) != 0 ? 1 : 0;
  });
}

static int HACrmIsResourceRunningAtUnguarded(const char *host, const char *resource) {
  if (resource == nullptr) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return 0;
  }
  if (HAIsRunningCoroPace() == 0) return 0;
  return CrmResourceRunsAt(host, resource);
}

int HACrmIsResourceRunningAt(const char *host, const char *resource) {
  return kovaha::NoThrow(0, [&] { return HACrmIsResourceRunningAtUnguarded(host, resource); });
}

static int HACrmIsResourceConfiguredUnguarded(const char *resource) {
  if (resource == nullptr) return 0;
  std::set<std::string> resources;
  if (CrmGetResourceList(&resources) < 1) return 0;
  return resources.count(resource) != 0 ? 1 : 0;
}

int HACrmIsResourceConfigured(const char *resource) {
  return kovaha::NoThrow(0, [&] { return HACrmIsResourceConfiguredUnguarded(resource); });
}

static _tag_NODE_ROLE_TYPE_ HANodeRoleTypeGetUnguarded(_tag_NODE_TYPE_ node) {
  if (node != NODE_TYPE_LOCAL && node != NODE_TYPE_REMOTE) return NODE_ROLE_UNKNOWN;
  if (KOVAHAIsRunning() == 0) return NODE_ROLE_UNKNOWN;
  // The marker is this machine's; it decides for the remote node too.
  if (KOVAHAIsSafemode() == 1) return NODE_ROLE_SAFEMODE;
  // The node's status gives its name as well, and finds the cluster daemons running: the
  // resource questions below read neither again.
  char name[kovaha::kHostnameSize] = {0};
  if (kovaha::NodeStatusWithHaEnabled(node, name) != NODE_STATUS_ONLINE) return NODE_ROLE_UNKNOWN;

  if (kovaha::CrmResourceRunsAt(name, kovaha::kCrmResDummyEnd) == 1) return NODE_ROLE_ACTIVE;
  if (kovaha::CrmResourceRunsAt(name, kovaha::kCrmResDummyStart) == 1) return NODE_ROLE_ACTIVE_INCOMPLETE;
  for (const char *set : kovaha::kCrmReplicatedSets) {
    if (kovaha::CrmResourceRunsAt(name, set) != 1) return NODE_ROLE_PASSIVE_INCOMPLETE;
  }
  return NODE_ROLE_PASSIVE;
}

_tag_NODE_ROLE_TYPE_ HANodeRoleTypeGet(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(NODE_ROLE_UNKNOWN, [&] { return HANodeRoleTypeGetUnguarded(node); });
}

_tag_NODE_ROLE_TYPE_ KOVAHANodeRoleGet(void) {
  return kovaha::NoThrow(NODE_ROLE_UNKNOWN, [&] {
    kovaha::PriorityBracket bracket;
    return HANodeRoleTypeGet(NODE_TYPE_LOCAL);
  });
}
