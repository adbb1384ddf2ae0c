// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/pair_state.h"

#include <algorithm>

#include "base/fixed_paths.h"
#include "facts/crm_resource_chain.h"
#include "facts/state_status_names.h"
#include "kovaha_crm.h"
#include "kovaha_frame.h"
#include "kovaha_sync.h"
#include "observe/bounded_tool_run.h"
#include "observe/monotonic_seconds.h"

namespace kovahactl {
namespace {

// Builds one snapshot of the pair from the library's exports and, where this node can ask, from
// two bounded runs of resource manager tools. CollectPairState fills the node, stack and role
// fields first, because they decide whether AskPlacement is called at all. AskPlacement then sends
// each name from ChainResources either through one tool report, for a replicated set, or through
// one library question per host. Where a promoted instance or the failures could not be read,
// their known flags stay false, which keeps that apart from a real "none".
bool IsReplicatedSet(const std::string &resource) {
  return std::any_of(std::begin(kovaha::kCrmReplicatedSets), std::end(kovaha::kCrmReplicatedSets),
                     [&](const char *set) { return resource == set; });
}

// A result other than 1 gives "", which ConfiguredAs and AskPlacement both treat as no node.
std::string HostOf(_tag_NODE_TYPE_ node) {
  char host[64] = {0};
  if (HAGetNodeHostName(node, host, sizeof host) != 1) return "";
  return host;
}

// Which configured name the node's is: host0, host1 or neither.
const char *ConfiguredAs(const std::string &host, const std::string &host0, const std::string &host1) {
  // Without this test, an unnamed node would match an equally empty host0 and be labelled "host0".
  if (host.empty()) return "";
  if (host == host0) return "host0";
  if (host == host1) return "host1";
  return "";
}

// crm_resource's exit status when the resource runs nowhere: the appliance's tool answers
// 234, current Pacemaker 105; the library reads both the same way.
constexpr int kLocateNowhere[] = {234, 105};

void LocateSet(const std::vector<std::string> &hosts, ResourcePlacement *placement) {
  const ToolRunResult run = RunToolBounded(kovaha::kPathCrmResource, {"--resource", placement->resource, "--locate"});
  if (!run.complete) return;
  if (std::find(std::begin(kLocateNowhere), std::end(kLocateNowhere), run.exitStatus) != std::end(kLocateNowhere)) {
    // Running nowhere is an answer too: known, with promoted and runsOn left empty.
    placement->promotedKnown = true;
    return;
  }
  if (run.exitStatus != 0) return;
  const LocateReport report = ReadLocateReport(run.output);
  placement->promotedKnown = true;
  placement->promoted = report.promoted;
  // Walking hosts rather than the report keeps runsOn in local, remote order and drops reported
  // nodes that are neither of the two.
  for (const std::string &h : hosts)
    if (std::find(report.nodes.begin(), report.nodes.end(), h) != report.nodes.end()) placement->runsOn.push_back(h);
}

void AskFailures(Placement *placement) {
  const ToolRunResult run = RunToolBounded(kovaha::kPathCibadmin, {"--query", "--local", "--scope", "status"});
  if (run.complete && run.exitStatus == 0)
    placement->failuresKnown = ReadFailedOperations(run.output, &placement->failures);
}

}  // namespace

std::vector<std::string> ChainResources() {
  std::vector<std::string> names;
  for (const char *primitive : kovaha::kCrmBootstrapPrimitives) {
    std::string name = primitive;
    // back() needs a non-empty name, so the table must hold no empty string. One underscore at
    // most is removed.
    if (name.back() == '_') name.pop_back();
    names.push_back(name);
  }
  return names;
}

Placement AskPlacement(const std::string &localHost, const std::string &remoteHost) {
  Placement placement;
  placement.asked = true;
  std::vector<std::string> hosts;
  // Two equal names yield one entry; otherwise runsOn could list the same node twice.
  for (const std::string *h : {&localHost, &remoteHost})
    if (!h->empty() && std::find(hosts.begin(), hosts.end(), *h) == hosts.end()) hosts.push_back(*h);
  for (const std::string &r : ChainResources()) {
    ResourcePlacement p;
    p.resource = r;
    p.multiState = IsReplicatedSet(r);
    if (p.multiState) {
      LocateSet(hosts, &p);
    } else {
      // There is no known flag on this path: an answer other than 1, an error included, reads as
      // not running.
      for (const std::string &h : hosts)
        if (HACrmIsResourceRunningAt(h.c_str(), r.c_str()) == 1) p.runsOn.push_back(h);
    }
    placement.resources.push_back(p);
  }
  placement.failedLocal = HACrmHasFailedOp(NODE_TYPE_LOCAL) == 1;
  placement.failedRemote = HACrmHasFailedOp(NODE_TYPE_REMOTE) == 1;
  AskFailures(&placement);
  return placement;
}

PairState CollectPairState() {
  const double start = MonotonicSeconds();
  PairState state;
  state.haEnabled = KOVAHAIsRunning() == 1;
  state.corosyncRunning = CrsyncIsRunning() == 1;
  state.pacemakerRunning = PcmkIsRunning() == 1;
  state.active = KOVAHAIsActive() == 1;
  state.binding = HAIsBinding() == 1;
  const std::string host0 = HostOf(NODE_TYPE_HOST0), host1 = HostOf(NODE_TYPE_HOST1);
  state.local.host = HostOf(NODE_TYPE_LOCAL);
  state.remote.host = HostOf(NODE_TYPE_REMOTE);
  state.local.configured = ConfiguredAs(state.local.host, host0, host1);
  state.remote.configured = ConfiguredAs(state.remote.host, host0, host1);
  state.local.status = HANodeStatusGet(NODE_TYPE_LOCAL);
  state.remote.status = HANodeStatusGet(NODE_TYPE_REMOTE);
  state.clusterStatus = HAStatusGet();
  state.role = HANodeRoleTypeGet(NODE_TYPE_LOCAL);
  // This does not depend on haEnabled, so it can be true while the placement below is not asked.
  state.pacemakerAnswered = state.pacemakerRunning && state.local.status != NODE_STATUS_UNKNOWN &&
                            state.local.status != NODE_STATUS_ERROR && state.local.status != NODE_STATUS_STANDALONE;
  // The resource manager answers only a node of the cluster; asking it otherwise would
  // report every resource as running nowhere.
  if (state.haEnabled && state.corosyncRunning && state.pacemakerRunning && kovaha::NodeStatusIsUp(state.local.status))
    state.placement = AskPlacement(state.local.host, state.remote.host);
  LsyncdStatus sync;
  // Success is 0 here, not 1 as for the calls above. Only the fact of an answer is kept; the
  // contents of sync are dropped.
  state.syncAnswered = HASystemSyncGetStatus(sync) == 0;
  state.seconds = MonotonicSeconds() - start;
  return state;
}

}  // namespace kovahactl
