// Verbs over the service run state and binding progress: state, stop, binding, unbinding,
// is-binding.
#include <cstdio>

#include "kovaha_state.h"
#include "verbs.h"

namespace kovahactl {
namespace {

int State(const Args &args) {
  if (!args.empty()) return UsageError("state");
  std::printf("active=%d\n", KOVAHAIsActive());
  std::printf("upgrading=%d\n", HAIsUpgrading());
  std::printf("safemode=%d\n", KOVAHAIsSafemode());
  std::printf("corosync=%d\n", CrsyncIsRunning());
  std::printf("pacemaker=%d\n", PcmkIsRunning());
  std::printf("cluster_stack=%d\n", HAIsRunningCoroPace());
  return 0;
}

int Stop(const Args &args) {
  if (!args.empty()) return UsageError("stop");
  int rc = KOVAHAStop();
  std::printf("%d\n", rc);
  if (rc == -1) std::fprintf(stderr, "kovahactl: HA is not enabled or the service script did not run\n");
  return rc == 0 ? 0 : 1;
}

// The binding and unbinding verbs differ only in the pair of calls they make.
template <typename Step>
int Progress(const char *verb, const Args &args, int (*get)(Step *), int (*set)(Step)) {
  if (args.size() == 1 && args[0] == "get") {
    Step step;
    if (get(&step) != 0) {
      std::fprintf(stderr, "kovahactl: no %s step recorded\n", verb);
      return 1;
    }
    std::printf("%d\n", static_cast<int>(step));
    return 0;
  }
  long step;
  if (args.size() == 2 && args[0] == "set" && ParseInt(args[1], &step)) {
    if (set(static_cast<Step>(step)) != 0) {
      std::fprintf(stderr, "kovahactl: cannot record the %s step\n", verb);
      return 1;
    }
    return 0;
  }
  return UsageError(verb);
}

int Binding(const Args &args) { return Progress("binding", args, BindingProgressGet, BindingProgressSet); }

int Unbinding(const Args &args) {
  return Progress("unbinding", args, UnbindingProgressGet, UnbindingProgressSet);
}

int IsBinding(const Args &args) {
  if (!args.empty()) return UsageError("is-binding");
  return Answer(HAIsBinding());
}

const VerbRegistration kState({"state", "state",
                               "Prints active, upgrading, safemode, corosync, pacemaker and cluster_stack "
                               "(both daemons alive) as key=value lines of 1 or 0.",
                               State});
const VerbRegistration kStop({"stop", "stop",
                              "Stops the HA service through its service script; prints the script's result "
                              "(-1 when HA is not enabled).",
                              Stop});
const VerbRegistration kBinding({"binding", "binding get | binding set STEP",
                                 "Reads or records the step of the binding procedure in the status file.",
                                 Binding});
const VerbRegistration kUnbinding({"unbinding", "unbinding get | unbinding set STEP",
                                   "Reads or records the step of the unbinding procedure in the status file.",
                                   Unbinding});
const VerbRegistration kIsBinding({"is-binding", "is-binding",
                                   "Prints 1 and exits 0 when a binding is in progress, else prints 0 and exits 1.",
                                   IsBinding});

}  // namespace
}  // namespace kovahactl
