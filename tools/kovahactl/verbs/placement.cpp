// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over placement and lifecycle: constraint, standby, online,
// clean-state, wait-done, crm-reset, crm-init, remove-remote. Each first checks that the
// cluster can be asked or take the change (HA enabled, the tools there, the stack running,
// this node online), so that nothing holds "trivially" on a stopped cluster. The library's
// calls answer little (online always succeeds, a reset always returns 0), so each change
// is then judged by what the cluster shows afterwards, as an operator would look.
#include <iterator>
#include <string>
#include <vector>

#include "facts/crm_constraint_kinds.h"
#include "facts/crm_resource_chain.h"
#include "facts/crm_tools_run.h"
#include "kovaha_crm.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/long_wait.h"
#include "run/output.h"
#include "run/verb_table.h"
#include "verbs/cluster_checks.h"
#include "verbs/node_words.h"

namespace kovahactl {
namespace {

using kovaha::CrmConstraintKind;
using kovaha::kCrmBootstrapPrimitives;
using kovaha::kCrmConstraintKinds;

bool ParseKind(const std::string &text, CRM_CONSTRAINT_TYPE *kind) {
  const CrmConstraintKind *row = kovaha::CrmConstraintKindByWord(text.c_str());
  if (row == nullptr) return false;
  *kind = row->type;
  return true;
}

// The kinds' words in the table's order, separated by separator.
std::string KindWords(const char *separator) {
  std::string out;
  for (const CrmConstraintKind &kind : kCrmConstraintKinds)
    out += (out.empty() ? "" : separator) + std::string(kind.word);
  return out;
}

std::string Joined(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::vector<std::string> ConfiguredResources() {
  std::vector<std::string> listed;
  for (const char *r : kCrmBootstrapPrimitives)
    if (HACrmIsResourceConfigured(r) == 1) listed.push_back(r);
  return listed;
}

// The cluster tools of a reset and the questions around it.
constexpr unsigned kResetTools =
    kovaha::CrmToolsRunBy({"HACrmConfReset", "HACrmIsResourceConfigured", "HACrmIsResourceRunningAt"});

// A node word that names a node with a configured host name; else the exit status to return.
int TakeNamedNode(const Invocation &inv, const std::string &text, Node *node) {
  if (ParseNode(inv, text, node) != kExitOk) return kExitUsage;
  if (node->host.empty()) return Failed(inv, "no host name is configured for %s", node->word.c_str());
  return kExitOk;
}

// The cluster tools that the constraint calls run.
constexpr unsigned kConstraintTools =
    kovaha::CrmToolsRunBy({"HACrmHasAnyConstraintOnNode", "HACrmHasConstraintOnNode", "HACrmSetConstraintOnNode"});

int AnyConstraint(const Invocation &inv) {
  Node node;
  if (ParseNode(inv, inv.args[1], &node) != kExitOk) return kExitUsage;
  if (const int rc = CheckClusterReachable(inv, kConstraintTools); rc != kExitOk) return rc;
  return Answer(inv, "barred", HACrmHasAnyConstraintOnNode(node.type));
}

// add, remove and has: one node and one kind of constraint.
int OneConstraint(const Invocation &inv) {
  const auto &args = inv.args;
  Node node;
  if (ParseNode(inv, args[1], &node) != kExitOk) return kExitUsage;
  CRM_CONSTRAINT_TYPE kind;
  if (!ParseKind(args[2], &kind)) return UsageError(inv, "unknown constraint kind %s", args[2].c_str());
  if (const int rc = CheckClusterReachable(inv, kConstraintTools); rc != kExitOk) return rc;
  if (args[0] == "has") return Answer(inv, "present", HACrmHasConstraintOnNode(node.type, kind));
  const bool add = args[0] == "add";
  // The change waits for the operation lock and for the CIB to show it: a wait, with
  // progress and --timeout.
  int set;
  if (!WaitFor(
          inv,
          std::string("waiting for the CIB to ") + (add ? "show" : "drop") + " the " + args[2] + " constraint on " +
              node.Label(),
          [&] { return HACrmSetConstraintOnNode(add ? TRUE : FALSE, node.type, kind); }, &set, PacemakerProbe))
    return kExitFailure;
  if (set != 0)
    return Failed(inv, "no host name or constraint id for %s and %s", node.Label().c_str(), args[2].c_str());
  if ((HACrmHasConstraintOnNode(node.type, kind) == 1) != add)
    return Failed(inv, "the CIB %s the %s constraint on %s afterwards", add ? "does not show" : "still shows",
                  args[2].c_str(), node.Label().c_str());
  return kExitOk;
}

int Standby(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  Node node;
  if (const int rc = TakeNamedNode(inv, inv.args[0], &node); rc != kExitOk) return rc;
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmStandby", "HACrmIsResourceRunningAt", "HANodeStatusGet"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  int emptied;
  if (!WaitFor(
          inv, "waiting for the resource chain to leave " + node.Label(), [&] { return HACrmStandby(node.type); },
          &emptied, PacemakerProbe))
    return kExitFailure;
  std::vector<std::string> running;
  for (const char *r : kovaha::kCrmStandbyResources)
    if (HACrmIsResourceRunningAt(node.host.c_str(), r) == 1) running.push_back(r);
  if (!running.empty()) return Failed(inv, "%s still runs %s", node.Label().c_str(), Joined(running).c_str());
  // The monitor marks a node in standby with a warning: ONLINE STANDBY, or OFFLINE STANDBY.
  const _tag_NODE_STATUS_ status = HANodeStatusGet(node.type);
  if (status != NODE_STATUS_WARNING_ONLINE && status != NODE_STATUS_WARNING_OFFLINE)
    return Failed(inv, "the cluster monitor shows %s %s afterwards, not in standby", node.Label().c_str(),
                  HANodeStatusStr(status));
  if (emptied != 1)
    return Failed(inv, "%s is empty, but this node has a failed operation in the CIB", node.Label().c_str());
  return kExitOk;
}

int Online(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  Node node;
  if (const int rc = TakeNamedNode(inv, inv.args[0], &node); rc != kExitOk) return rc;
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmOnline", "HANodeStatusGet"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  int unused;
  const auto probe = [&node]() -> std::string {
    const std::string pacemaker = PacemakerProbe();
    if (!pacemaker.empty()) return pacemaker;
    const _tag_NODE_STATUS_ now = HANodeStatusGet(node.type);
    return now == NODE_STATUS_ONLINE ? "" : node.Label() + " is " + HANodeStatusStr(now) + ", not online yet";
  };
  if (!WaitFor(
          inv, "waiting for " + node.Label() + " to show online", [&] { return HACrmOnline(node.type); }, &unused,
          probe))
    return kExitFailure;
  const _tag_NODE_STATUS_ status = HANodeStatusGet(node.type);
  if (status != NODE_STATUS_ONLINE)
    return Failed(inv, "%s is %s afterwards, not online", node.Label().c_str(), HANodeStatusStr(status));
  return kExitOk;
}

int CleanState(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmCleanState"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  int unused;
  if (!WaitFor(inv, "deleting the cli- constraints, target-role and is-managed attributes", HACrmCleanState, &unused,
               PacemakerProbe))
    return kExitFailure;
  return kExitOk;
}

int WaitDone(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HAWaitCrmDone", "HACrmIsResourceRunningAt"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  int done;
  if (!WaitFor(inv, "waiting for the resource chain to run", HAWaitCrmDone, &done, PacemakerProbe)) return kExitFailure;
  if (done == 1) return kExitOk;
  return Failed(inv, "the resource chain does not run on this node (%s runs %s)", kovaha::kCrmResDummyEnd,
                HACrmIsResourceRunningAt(nullptr, kovaha::kCrmResDummyEnd) == 1 ? "on the other node" : "nowhere");
}

// The listed resources that run on a node. After an erase Pacemaker 2.1 still lists
// stopped resources for a while, from their history in the status section; running ones
// show that the erase did not happen.
std::vector<std::string> RunningResources() {
  std::vector<std::string> running;
  for (const std::string &r : ConfiguredResources())
    if (HACrmIsResourceRunningAt(nullptr, r.c_str()) == 1) running.push_back(r);
  return running;
}

// Erases the configuration (full: the CIB too, with both nodes in standby before and
// after) and checks that no resource runs afterwards; after says what the failure means
// beyond that. crmsh erases nothing while resources run, so without full that is checked
// first.
int Reset(const Invocation &inv, bool full, const char *after) {
  if (!full) {
    const std::vector<std::string> running = RunningResources();
    if (!running.empty())
      return Failed(inv,
                    "%s run%s, and crmsh erases no configuration while resources run: put both nodes in "
                    "standby first, or use --full%s",
                    Joined(running).c_str(), running.size() == 1 ? "s" : "", after);
  }
  int unused;
  if (!WaitFor(
          inv,
          full ? "standby of both nodes, erasing the configuration and the CIB, standby again"
               : "erasing the configuration",
          [full] { return HACrmConfReset(full ? TRUE : FALSE); }, &unused, PacemakerProbe))
    return kExitFailure;
  const std::vector<std::string> left = RunningResources();
  if (!left.empty())
    return Failed(inv, "the reset did not take effect: %s still run%s%s", Joined(left).c_str(),
                  left.size() == 1 ? "s" : "", after);
  return kExitOk;
}

int CrmReset(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const bool full = inv.Has("full");
  if (const int rc = CheckClusterReachable(inv, kResetTools); rc != kExitOk) return rc;
  return Reset(inv, full, "");
}

int CrmInit(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const bool full = inv.Has("full");
  constexpr unsigned kTools = kResetTools | kovaha::CrmToolsRunBy({"HACrmConfInit"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  // Nothing is erased when the load cannot follow (a full /tmp).
  if (const int rc = CheckCommandFileRoom(inv); rc != kExitOk) return rc;
  // The load must start from an empty configuration, or the old resources would satisfy
  // its count: the reset runs first on its own and is checked, then the load (whose own
  // reset finds nothing left to erase).
  if (const int rc = Reset(inv, full, "; nothing was loaded"); rc != kExitOk) return rc;
  int rc;
  if (!WaitFor(
          inv, "loading the fixed configuration", [] { return HACrmConfInit(FALSE); }, &rc, PacemakerProbe))
    return kExitFailure;
  const std::vector<std::string> listed = ConfiguredResources();
  const size_t all = std::size(kCrmBootstrapPrimitives);
  if (rc == 0 && listed.size() == all) return kExitOk;
  std::vector<std::string> missing;
  for (const char *r : kCrmBootstrapPrimitives)
    if (HACrmIsResourceConfigured(r) != 1) missing.push_back(r);
  return Failed(inv, "the resource manager lists %zu of the %zu resources%s%s", listed.size(), all,
                missing.empty() ? "" : "; missing: ", Joined(missing).c_str());
}

int RemoveRemote(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  constexpr unsigned kTools = kovaha::CrmToolsRunBy({"HACrmRemoveRemote", "HACrmIsNodeExist"});
  if (const int rc = CheckClusterReachable(inv, kTools); rc != kExitOk) return rc;
  int rc;
  if (!WaitFor(
          inv, "unbinding the other node, waiting for it to go offline and leave the membership",
          [&inv] { return HACrmRemoveRemote(inv.args[0].c_str()); }, &rc, PacemakerProbe))
    return kExitFailure;
  if (rc != 0)
    return Failed(inv,
                  "no other node to remove (its host name, the unbind message or its replication address is "
                  "missing)");
  if (HACrmIsNodeExist(NODE_TYPE_REMOTE) == 1) return Failed(inv, "the other node is still in the CIB's node list");
  return kExitOk;
}

const Option kFull = {.name = "full", .help = "also erase the CIB, with both nodes in standby before and after"};

const std::string kConstraintHelp =
    "Sets or lifts (and checks the CIB shows it) or tests the location constraint of "
    "KIND (" +
    KindWords(", ") +
    ") on NODE; any tells whether a constraint of any "
    "kind bars NODE.";
const std::string kKindWords = KindWords(" ");
const VerbRegistration kConstraint({.name = "constraint",
                                    .help = kConstraintHelp.c_str(),
                                    .subcommands = {{.word = "add", .operands = "NODE KIND", .run = OneConstraint},
                                                    {.word = "remove", .operands = "NODE KIND", .run = OneConstraint},
                                                    {.word = "has", .operands = "NODE KIND", .run = OneConstraint},
                                                    {.word = "any", .operands = "NODE", .run = AnyConstraint}},
                                    .sharedForms = true,
                                    .output = "has: present; any: barred (true or false; exit 0 or 1).",
                                    // add and remove: the operation lock (10 s) and the CIB polled five
                                    // times, 3 s apart.
                                    .wait = "about 25 seconds",
                                    .kinds = kTakesNode,
                                    .kindWords = kKindWords.c_str(),
                                    .effect = Effect::kChanges});
const VerbRegistration kStandby({.name = "standby",
                                 .synopsis = "standby NODE",
                                 .help = "Puts NODE into standby and waits until the resource chain has left it; fails "
                                         "when a resource of the chain still runs there or this node has a failed "
                                         "operation, or when the monitor does not show NODE in standby afterwards.",
                                 .wait = "about 10 minutes",
                                 .kinds = kTakesNode,
                                 .effect = Effect::kChanges,
                                 .run = Standby});
const VerbRegistration kOnline({.name = "online",
                                .synopsis = "online NODE",
                                .help = "Brings NODE online and waits until it shows online twice, 10 seconds apart; "
                                        "fails when NODE's status is not online afterwards.",
                                .wait = "about 90 seconds",
                                .kinds = kTakesNode,
                                .effect = Effect::kChanges,
                                .run = Online});
const VerbRegistration kCleanState(
    {.name = "clean-state",
     .synopsis = "clean-state",
     .help = "Deletes the standby and prefer constraints, the target-role attributes and "
             "DRBD's is-managed attribute from the CIB; the library confirms each "
             "deletion and logs one it could not confirm.",
     .wait = "about 90 seconds",
     .effect = Effect::kChanges,
     .run = CleanState});
const VerbRegistration kWaitDone(
    {.name = "wait-done",
     .synopsis = "wait-done",
     .help = "Waits until the resource chain runs; fails unless it ends on this node or the "
             "replicated sets run here (after a vain wait the library brings this node online "
             "again).",
     .wait = "about 86 minutes",
     .effect = Effect::kChanges,
     .run = WaitDone});
const VerbRegistration kCrmReset(
    {.name = "crm-reset",
     .synopsis = "crm-reset [--full]",
     .help = "Erases the resource manager's configuration; fails before when a resource runs "
             "(crmsh erases nothing then; --full puts both nodes in standby first), and when "
             "a resource still runs afterwards.",
     .options = {kFull},
     .wait = "about 32 seconds",
     .fullWait = "about 41 minutes",
     .effect = Effect::kErases,
     .loses = "the resource manager's whole configuration (with --full the CIB too)",
     .run = CrmReset});
const VerbRegistration kCrmInit(
    {.name = "crm-init",
     .synopsis = "crm-init [--full]",
     .help = "Resets as crm-reset does and checks it, then loads the fixed configuration of "
             "the pair; fails when /tmp cannot take the load's command file (nothing is erased "
             "then), when the reset cannot be made or did not take effect (nothing is loaded "
             "then), or unless its 10 resources are listed afterwards.",
     .options = {kFull},
     .wait = "about 2 minutes",
     .fullWait = "about 42 minutes",
     .effect = Effect::kErases,
     .loses = "the resource manager's configuration, which the fixed one replaces (with --full "
              "the CIB too)",
     .run = CrmInit});
const VerbRegistration kRemoveRemote(
    {.name = "remove-remote",
     .synopsis = "remove-remote ARG",
     .help = "Takes the other node out of the cluster (unbind message \"UNBIND  ARG\") and "
             "lifts its constraints; fails when it is still in the CIB's node list. ARG is the "
             "text the other node's message receiver gets after the unbind tag, passed on as it is.",
     .wait = "about 22 minutes",
     .effect = Effect::kErases,
     .loses = "the other node's membership of the cluster and its constraints",
     .run = RemoveRemote});

}  // namespace
}  // namespace kovahactl
