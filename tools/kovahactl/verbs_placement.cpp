// Verbs over placement and lifecycle: constraint add|remove|has|any, standby, online,
// clean-state, wait-done, conf-reset, conf-init, remove-remote. The long ones say on
// standard error what they wait for before they start, since the library reports nothing
// until it returns.
#include <cstddef>
#include <cstdio>

#include "kovaha_crm.h"
#include "verbs.h"

namespace kovahactl {
namespace {

const char *const kNodeNames[] = {nullptr, "local", "remote", "host0", "host1"};
const char *const kKindNames[] = {"sync_done", "space_sync", "serv_fail", "memsize", "ping_server", "sb", "ver_mismatch"};

// A name from a table, or a number so that any value can be tried.
template <typename T, size_t N>
bool ParseNamed(const std::string &text, const char *const (&names)[N], T *out) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] != nullptr && text == names[i]) {
      *out = static_cast<T>(i);
      return true;
    }
  }
  long number;
  if (!ParseInt(text, &number)) return false;
  *out = static_cast<T>(number);
  return true;
}

bool ParseNode(const std::string &text, _tag_NODE_TYPE_ *node) { return ParseNamed(text, kNodeNames, node); }

void Waiting(const char *what) {
  std::fprintf(stderr, "kovahactl: %s\n", what);
  std::fflush(stderr);
}

int Constraint(const Args &args) {
  _tag_NODE_TYPE_ node;
  CRM_CONSTRAINT_TYPE kind;
  if (args.size() == 2 && args[0] == "any" && ParseNode(args[1], &node))
    return Answer(HACrmHasAnyConstraintOnNode(node));
  if (args.size() != 3 || !ParseNode(args[1], &node) || !ParseNamed(args[2], kKindNames, &kind))
    return UsageError("constraint");
  if (args[0] == "has") return Answer(HACrmHasConstraintOnNode(node, kind));
  if (args[0] != "add" && args[0] != "remove") return UsageError("constraint");
  if (HACrmSetConstraintOnNode(args[0] == "add" ? TRUE : FALSE, node, kind) == 0) return 0;
  std::fprintf(stderr, "kovahactl: no host name or constraint id for that node and kind\n");
  return 1;
}

int Standby(const Args &args) {
  _tag_NODE_TYPE_ node;
  if (args.size() != 1 || !ParseNode(args[0], &node)) return UsageError("standby");
  Waiting("standby: waiting up to about 10 minutes for DUMMY_START, CHECKPOINT_LAST, CONF_SYNC, DRBD and "
          "INFO_SET to leave the node...");
  if (HACrmStandby(node) == 1) return 0;
  std::fprintf(stderr, "kovahactl: the node was not emptied, or this node has a failed operation\n");
  return 1;
}

int Online(const Args &args) {
  _tag_NODE_TYPE_ node;
  if (args.size() != 1 || !ParseNode(args[0], &node)) return UsageError("online");
  Waiting("online: waiting up to about 90 seconds for the node to show online twice, 10 seconds apart...");
  HACrmOnline(node);
  return 0;
}

int CleanState(const Args &args) {
  if (!args.empty()) return UsageError("clean-state");
  Waiting("clean-state: deleting the cli- constraints, target-role and is-managed, each confirmed in the CIB "
          "(up to 12 seconds each)...");
  HACrmCleanState();
  return 0;
}

int WaitDone(const Args &args) {
  if (!args.empty()) return UsageError("wait-done");
  Waiting("wait-done: waiting up to about 80 minutes for DUMMY_END to run, then up to 6 minutes for the "
          "replicated sets on this node...");
  return Answer(HAWaitCrmDone());
}

int ConfReset(const Args &args) {
  Args rest = args;
  const bool full = TakeFlag(&rest, "--full");
  if (!rest.empty()) return UsageError("conf-reset");
  if (full) Waiting("conf-reset: standby of the other node, then of this one (up to about 10 minutes each)...");
  Waiting(full ? "conf-reset: erasing the configuration and the CIB, waiting up to 32 seconds for no resource, "
                 "then standby of both nodes again..."
               : "conf-reset: erasing the configuration, waiting up to 32 seconds for no resource...");
  HACrmConfReset(full ? TRUE : FALSE);
  return 0;
}

int ConfInit(const Args &args) {
  Args rest = args;
  const bool full = TakeFlag(&rest, "--full");
  if (!rest.empty()) return UsageError("conf-init");
  Waiting(full ? "conf-init: full reset first (standby of both nodes before and after the erase)..."
               : "conf-init: reset first (erase, up to 32 seconds)...");
  Waiting("conf-init: then applying the fixed configuration up to three times, waiting for its 10 resources...");
  if (HACrmConfInit(full ? TRUE : FALSE) == 0) return 0;
  std::fprintf(stderr, "kovahactl: the resource manager does not list the 10 resources\n");
  return 1;
}

int RemoveRemote(const Args &args) {
  if (args.size() != 1) return UsageError("remove-remote");
  Waiting("remove-remote: telling the other node to unbind, waiting up to 5 minutes for it to go offline and "
          "5 minutes for it to leave the membership, then up to 12 deletion passes (about 12 minutes)...");
  if (HACrmRemoveRemote(args[0].c_str()) == 0) return 0;
  std::fprintf(stderr, "kovahactl: no other node to remove (host name, message or replication address missing)\n");
  return 1;
}

const VerbRegistration kConstraint(
    {"constraint", "constraint add|remove|has NODE KIND | constraint any NODE",
     "Sets, lifts or tests the location constraint of KIND (sync_done, space_sync, serv_fail, memsize, "
     "ping_server, sb, ver_mismatch or a number) on NODE (local, remote, host0, host1 or a number); any prints 1 "
     "when any kind bars NODE.",
     Constraint});
const VerbRegistration kStandby({"standby", "standby NODE",
                                 "Puts NODE into standby and waits until the resource chain has left it.", Standby});
const VerbRegistration kOnline({"online", "online NODE", "Brings NODE online unless it already counts as online.",
                                Online});
const VerbRegistration kCleanState({"clean-state", "clean-state",
                                    "Deletes the standby and prefer constraints, the target-role attributes and "
                                    "DRBD's is-managed attribute from the CIB.",
                                    CleanState});
const VerbRegistration kWaitDone({"wait-done", "wait-done",
                                  "Waits until the resource chain runs; prints 1 when it ends on this node or the "
                                  "replicated sets run here.",
                                  WaitDone});
const VerbRegistration kConfReset({"conf-reset", "conf-reset [--full]",
                                   "Erases the resource manager's configuration; --full also erases the CIB and "
                                   "puts both nodes into standby before and after.",
                                   ConfReset});
const VerbRegistration kConfInit({"conf-init", "conf-init [--full]",
                                  "Resets, then loads the fixed configuration of the pair; exits 0 when its 10 "
                                  "resources are listed.",
                                  ConfInit});
const VerbRegistration kRemoveRemote({"remove-remote", "remove-remote ARG",
                                      "Takes the other node out of the cluster (unbind message \"UNBIND  ARG\") and "
                                      "lifts its constraints.",
                                      RemoveRemote});

}  // namespace
}  // namespace kovahactl
