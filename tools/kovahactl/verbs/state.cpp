// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the service run state and binding progress: state, stop, binding, unbinding,
// is-binding.
#include "kovaha_state.h"
#include "verbs.h"

namespace kovahactl {
namespace {

int State(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return Print(inv, {{"active", KOVAHAIsActive() == 1},
                     {"upgrading", HAIsUpgrading() == 1},
                     {"safemode", KOVAHAIsSafemode() == 1},
                     {"corosync", CrsyncIsRunning() == 1},
                     {"pacemaker", PcmkIsRunning() == 1},
                     {"cluster_stack", HAIsRunningCoroPace() != 0}});
}

int Stop(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const int rc = KOVAHAStop();
  if (rc == -1) return Failed(inv, "HA is not enabled, or the service script did not run");
  Print(inv, {{"result", rc}});
  return rc == 0 ? kExitOk : Failed(inv, "the service script answered %d", rc);
}

// The binding and unbinding verbs differ only in the pair of calls they make.
template <typename Step>
int Progress(const Invocation &inv, const char *what, int (*get)(Step *), int (*set)(Step)) {
  const auto &args = inv.args;
  if (args.size() == 1 && args[0] == "get") {
    Step step;
    if (get(&step) != 0) return Failed(inv, "no %s step recorded", what);
    return Print(inv, {{"step", static_cast<int>(step)}});
  }
  long step;
  if (args.size() == 2 && args[0] == "set") {
    if (!ParseInt(args[1], &step))
      return UsageError(inv, "STEP must be a number from %d to %d, not %s", INT32_MIN, INT32_MAX, args[1].c_str());
    if (set(static_cast<Step>(step)) != 0) return Failed(inv, "cannot record the %s step", what);
    return kExitOk;
  }
  return UsageError(inv);
}

int Binding(const Invocation &inv) { return Progress(inv, "binding", BindingProgressGet, BindingProgressSet); }

int Unbinding(const Invocation &inv) {
  return Progress(inv, "unbinding", UnbindingProgressGet, UnbindingProgressSet);
}

int IsBinding(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return Answer(inv, "binding", HAIsBinding());
}

const VerbRegistration kState({"state", "state",
                               "Tells whether this node is active, upgrading or in safe mode, and whether "
                               "Corosync, Pacemaker and both together (the cluster stack) run. active is the HA "
                               "service's own marker of the active role (set when the service takes it), not "
                               "where the resource manager runs the chain now: status's role says that, so the "
                               "two differ while the service has not taken the role or the chain was moved by "
                               "hand.",
                               {}, "active, upgrading, safemode, corosync, pacemaker, cluster_stack (each true or false).",
                               nullptr, "", kNoKinds, State});
const VerbRegistration kStop({"stop", "stop", "Stops the HA service through its service script.", {},
                              "result (the service script's answer; 0 exits 0, any other exits 2).", nullptr, "",
                              kNoKinds, Stop, Effect::kChanges});
const VerbRegistration kBinding({"binding", "binding get | binding set STEP",
                                 "Reads or records the step of the binding procedure in the status file.", {},
                                 "get: step (a number).", nullptr, "get set", kNoKinds, Binding, Effect::kChanges});
const VerbRegistration kUnbinding({"unbinding", "unbinding get | unbinding set STEP",
                                   "Reads or records the step of the unbinding procedure in the status file.", {},
                                   "get: step (a number).", nullptr, "get set", kNoKinds, Unbinding, Effect::kChanges});
const VerbRegistration kIsBinding({"is-binding", "is-binding", "Tells whether a binding is in progress.", {},
                                   "binding (true or false; exit 0 or 1).", nullptr, "", kNoKinds, IsBinding});

}  // namespace
}  // namespace kovahactl
