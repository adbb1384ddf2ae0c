// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the cluster reading and the service-IP resource: status, resource, ip.
#include <cstddef>
#include <string>
#include <vector>

#include "facts/crm_resource_chain.h"
#include "facts/crm_tools_run.h"
#include "facts/state_status_names.h"
#include "kovaha_conf.h"
#include "kovaha_crm.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"
#include "observe/pair_state.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/long_wait.h"
#include "run/output.h"
#include "run/verb_table.h"
#include "verbs/cluster_checks.h"
#include "verbs/node_words.h"

namespace kovahactl {
namespace {

// The names in a table's order, then "or unknown": what the status verb may print.
template <std::size_t N>
std::string NamesOrUnknown(const kovaha::StatusName (&table)[N]) {
  std::string out;
  for (const kovaha::StatusName &row : table) out += row.name + std::string(", ");
  out.replace(out.size() - 2, 2, " or ");
  return out + kovaha::kUnknownName;
}

std::string NodeStatusNames() {
  std::string out;
  for (const char *name : kovaha::kNodeStatusNames) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

nlohmann::ordered_json NodeStatus(const Node &node, _tag_NODE_STATUS_ status) {
  return {{"name", node.host}, {"status", HANodeStatusStr(status)}};
}

// Where each resource of the chain runs, which node holds the promoted instance of each
// multi-state set, and the failed operations: whether the CIB holds any of each node, and
// each one's resource, operation and node (pcs status --full shows the same). What the
// resource manager could not be asked is null.
void AddFullView(const Node &local, const Node &remote, nlohmann::ordered_json *result) {
  const Placement placement = AskPlacement(local.host, remote.host);
  nlohmann::ordered_json resources = nlohmann::ordered_json::object();
  nlohmann::ordered_json promoted = nlohmann::ordered_json::object();
  for (const ResourcePlacement &r : placement.resources) {
    resources[r.resource] = r.runsOn;
    if (r.multiState) promoted[r.resource] = r.promotedKnown ? nlohmann::ordered_json(r.promoted) : nullptr;
  }
  (*result)["resources"] = resources;
  (*result)["promoted"] = promoted;
  (*result)["failed_operations"] = {{"local", placement.failedLocal}, {"remote", placement.failedRemote}};
  nlohmann::ordered_json failures = nullptr;
  if (placement.failuresKnown) {
    failures = nlohmann::ordered_json::array();
    for (const FailedOperation &f : placement.failures)
      failures.push_back({{"resource", f.resource},
                          {"operation", f.operation},
                          {"interval_ms", f.interval},
                          {"node", f.node},
                          {"fail_count", f.count}});
  }
  (*result)["failures"] = failures;
}

// Each question is asked once: host0 and host1 are this node and the other one, in the
// order the configured names give, so their status is local's and remote's.
int Status(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  // Where the cluster stack runs, the monitor and the resource tool are what status asks: a
  // missing one makes no "unknown" node but a question that could not be asked. (Without
  // the stack the node is standalone, which needs no tool to say.)
  if (KOVAHAIsRunning() == 1 && HAIsRunningCoroPace() == 1)
    if (const int rc = CheckToolsInstalled(inv, kovaha::CrmToolsRunBy({"HANodeStatusGet", "HACrmIsResourceRunningAt"}));
        rc != kExitOk)
      return rc;
  Node nodes[4];
  const char *const words[] = {"local", "remote", "host0", "host1"};
  for (int i = 0; i < 4; ++i) ParseNode(inv, words[i], &nodes[i]);
  const Node &local = nodes[0], &remote = nodes[1];
  nlohmann::ordered_json result = {{"cluster", kovaha::ClusterStatusNameOf(HAStatusGet())}};
  const _tag_NODE_STATUS_ localStatus = HANodeStatusGet(NODE_TYPE_LOCAL);
  const _tag_NODE_STATUS_ remoteStatus = HANodeStatusGet(NODE_TYPE_REMOTE);
  result["local"] = NodeStatus(local, localStatus);
  result["remote"] = NodeStatus(remote, remoteStatus);
  const bool named = !local.host.empty() && local.host != remote.host;
  for (int i = 2; i < 4; ++i) {
    const Node &host = nodes[i];
    _tag_NODE_STATUS_ status;
    if (named && host.host == local.host) {
      status = localStatus;
    } else if (named && host.host == remote.host) {
      status = remoteStatus;
    } else {
      status = HANodeStatusGet(host.type);
    }
    result[words[i]] = NodeStatus(host, status);
  }
  result["role"] = kovaha::NodeRoleNameOf(KOVAHANodeRoleGet());
  if (inv.Has("full")) AddFullView(local, remote, &result);
  return Print(inv, result);
}

// "Runs nowhere" is no answer for a resource the cluster does not know: the resource
// tool says the same of both. A name the resource manager does not list is unknown, unless
// it is a set of the fixed configuration, whose instances are listed under its primitive
// (ms DRBD DRBD_: DRBD_:0, DRBD_:1).
int Locate(const Invocation &inv, const std::string &resource, const char *host) {
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmIsResourceRunningAt", "HACrmIsResourceConfigured"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  const int running = HACrmIsResourceRunningAt(host, resource.c_str());
  if (running != 1 && HACrmIsResourceConfigured(resource.c_str()) != 1 &&
      HACrmIsResourceConfigured((resource + "_").c_str()) != 1)
    return FailedFor(inv, Reason::kNoSuchObject, "the resource manager knows no resource %s", resource.c_str());
  return Answer(inv, "running", running);
}

// resource locate R [NODE]: anywhere without NODE.
int LocateResource(const Invocation &inv) {
  if (inv.args.size() == 2) return Locate(inv, inv.args[1], nullptr);
  Node node;
  if (ParseNode(inv, inv.args[2], &node) != kExitOk) return kExitUsage;
  if (node.host.empty()) return Failed(inv, "no host name is configured for %s", node.word.c_str());
  return Locate(inv, inv.args[1], node.host.c_str());
}

int Configured(const Invocation &inv) {
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmIsResourceConfigured"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  return Answer(inv, "configured", HACrmIsResourceConfigured(inv.args[1].c_str()));
}

// Managing and unmanaging are judged by the attribute the CIB shows afterwards. The call
// waits (the operation lock, then the CIB polled until it shows the change), so it runs
// as a wait: progress on standard error, --timeout.
int SetManaged(const Invocation &inv, bool managed) {
  int unused;
  if (!WaitFor(
          inv,
          std::string("waiting for the CIB to show the service-IP resource ") + (managed ? "managed" : "unmanaged"),
          [&] { return managed ? HACrmManageIP() : HACrmUnmanageIP(); }, &unused, PacemakerProbe))
    return kExitFailure;
  if ((HACrmIsIPUnmanaged() == 1) == managed)
    return Failed(inv, "the service-IP resource is still %s", managed ? "unmanaged" : "managed");
  return kExitOk;
}

// The cluster tools that the service-IP resource's calls run, checked for all of them alike.
constexpr unsigned kIpTools =
    kovaha::CrmToolsRunBy({"HACrmManageIP", "HACrmUnmanageIP", "HACrmRestartIP", "HACrmIsIPUnmanaged"});

int Manage(const Invocation &inv) {
  if (const int rc = CheckClusterReachable(inv, kIpTools); rc != kExitOk) return rc;
  return SetManaged(inv, true);
}

int Unmanage(const Invocation &inv) {
  if (const int rc = CheckClusterReachable(inv, kIpTools); rc != kExitOk) return rc;
  return SetManaged(inv, false);
}

int RestartIp(const Invocation &inv) {
  if (const int rc = CheckClusterReachable(inv, kIpTools); rc != kExitOk) return rc;
  int restarted;
  if (!WaitFor(inv, "restarting the service address (unmanaged, stopped and started through its agent, managed again)",
               HACrmRestartIP, &restarted, PacemakerProbe))
    return kExitFailure;
  if (restarted == 0) return kExitOk;
  return Failed(inv, "the service address could not be restarted (the IP resource stays unmanaged)");
}

int IsUnmanaged(const Invocation &inv) {
  if (const int rc = CheckClusterReachable(inv, kIpTools); rc != kExitOk) return rc;
  return Answer(inv, "unmanaged", HACrmIsIPUnmanaged());
}

const std::string kStatusOutput = "cluster (" + NamesOrUnknown(kovaha::kClusterStatusNames) +
                                  "); host0, host1, local, remote, each with name and status (" + NodeStatusNames() +
                                  "); role (" + NamesOrUnknown(kovaha::kNodeRoleNames) +
                                  "); with --full also resources (each resource of the chain: a list of the nodes "
                                  "it runs on), promoted (each multi-state set: the node of its promoted instance, "
                                  "\"\" for none, null when the resource tool did not answer), failed_operations "
                                  "(local, remote: true or false) and failures (each failed operation the CIB "
                                  "counts: resource, operation, interval_ms, node, fail_count; null when the CIB "
                                  "status could not be read).";
const VerbRegistration kStatus(
    {.name = "status",
     .synopsis = "status [--full]",
     .help = "Prints the pair's status, each node's configured host name and status, and this "
             "node's role as the resource manager shows it now (where the chain runs). state's "
             "active tells something else: whether the HA service has taken the active role on "
             "this node (its marker), which lags behind or stays off when the chain was moved "
             "by hand. With the cluster stack stopped the status is standalone.",
     .options = {{.name = "full",
                  .help = "adds where each resource of the chain runs and the failed "
                          "operations of each node"}},
     .output = kStatusOutput.c_str(),
     .run = Status});
const VerbRegistration kResource(
    {.name = "resource",
     .help = "Tells whether resource R runs on NODE (on any node without NODE), or whether the "
             "resource manager lists R. Exit 2 when it cannot be asked: the cluster stack "
             "is not running, the CIB is unreachable, or locate names no resource the "
             "resource manager knows.",
     .subcommands = {{.word = "locate", .operands = "R [NODE]", .run = LocateResource},
                     {.word = "configured", .operands = "R", .run = Configured}},
     .output = "locate: running; configured: configured (true or false; exit 0 or 1).",
     .kinds = kTakesNode});
const VerbRegistration kIp(
    {.name = "ip",
     .help = "Gives the service-IP resource to the resource manager or takes it away (and checks "
             "the CIB shows it), restarts the address through its agent, or tells whether it is "
             "unmanaged.",
     .subcommands = {{.word = "manage", .run = Manage},
                     {.word = "unmanage", .run = Unmanage},
                     {.word = "restart", .run = RestartIp},
                     {.word = "is-unmanaged", .run = IsUnmanaged}},
     .output = "is-unmanaged: unmanaged (true or false; exit 0 or 1).",
     // The operation lock (10 s) and the CIB polled five times, 3 s apart, for each change;
     // restart makes two of them.
     .wait = "about 25 seconds (restart: about a minute)",
     .effect = Effect::kChanges});

}  // namespace
}  // namespace kovahactl
