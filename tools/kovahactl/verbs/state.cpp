// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the service run state and binding progress: state, stop, binding, unbinding,
// is-binding.
#include <unistd.h>

#include "base/fixed_paths.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// Answers the verbs about the HA service's run state and the recorded steps of binding and
// unbinding. Each handler takes an Invocation, makes its library calls, and turns the outcome into
// printed fields plus an exit status through Print, Answer, Failed or UsageError. The four get and
// set handlers are thin wrappers that hand a library function to GetProgress or SetProgress. No
// state is kept here between calls; the registration objects at the end tie each verb word to its
// handler through a function pointer.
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
  // A missing script is a call that could not be made, said as such.
  const kovaha::SysPath script(kovaha::kPathServiceScript);
  // The script is looked for only while the service reports that it runs. In the other cases
  // KOVAHAStop is still called and its own answer decides.
  if (KOVAHAIsRunning() == 1 && access(script, X_OK) != 0)
    return FailedFor(inv, Reason::kNotInstalled, "the service script is missing: %s", script.c_str());
  const int rc = KOVAHAStop();
  // This has to come before the Print: with -1 there is no script answer, so no result field may
  // appear.
  if (rc == -1) return Failed(inv, "HA is not enabled, or the service script did not run");
  // The answer is printed for failures too. A script that answers 3 gives result 3 and then the
  // failure text, while 0 gives result 0 and kExitOk.
  Print(inv, {{"result", rc}});
  return rc == 0 ? kExitOk : Failed(inv, "the service script answered %d", rc);
}

// The binding and unbinding verbs differ only in the pair of calls they make.
template <typename Step>
int GetProgress(const Invocation &inv, const char *what, int (*get)(Step *)) {
  // Step starts without a value and is read only after get has returned 0. Its type is deduced
  // from the function pointer, so the two progress types need no overloads.
  Step step;
  if (get(&step) != 0) return Failed(inv, "no %s step recorded", what);
  // The cast turns the step into a plain number for the output, which is also the form that set
  // takes.
  return Print(inv, {{"step", static_cast<int>(step)}});
}

template <typename Step>
int SetProgress(const Invocation &inv, const char *what, int (*set)(Step)) {
  long step;
  // The operand is read at index 1 with no size check here, so this must run only with at least
  // two arguments; the STEP operand declared in the registrations stands for it.
  if (!ParseInt(inv.args[1], &step))
    return UsageError(inv, "STEP must be a number from %d to %d, not %s", INT32_MIN, INT32_MAX, inv.args[1].c_str());
  // The cast gives the setter its own parameter type, deduced from the pointer passed in. Success
  // prints nothing and shows only in the exit status.
  if (set(static_cast<Step>(step)) != 0) return Failed(inv, "cannot record the %s step", what);
  return kExitOk;
}

int GetBinding(const Invocation &inv) { return GetProgress(inv, "binding", BindingProgressGet); }
int SetBinding(const Invocation &inv) { return SetProgress(inv, "binding", BindingProgressSet); }
int GetUnbinding(const Invocation &inv) { return GetProgress(inv, "unbinding", UnbindingProgressGet); }
int SetUnbinding(const Invocation &inv) { return SetProgress(inv, "unbinding", UnbindingProgressSet); }

int IsBinding(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return Answer(inv, "binding", HAIsBinding());
}

// Designated initialisers must follow the order in which the fields are declared, so a new field
// goes at its declared place and not simply at the end.
const VerbRegistration kState(
    {.name = "state",
     .synopsis = "state",
     .help = "Tells whether this node is active, upgrading or in safe mode, and whether "
             "Corosync, Pacemaker and both together (the cluster stack) run. active is the HA "
             "service's own marker of the active role (set when the service takes it), not "
             "where the resource manager runs the chain now: status's role says that, so the "
             "two differ while the service has not taken the role or the chain was moved by "
             "hand.",
     .output = "active, upgrading, safemode, corosync, pacemaker, cluster_stack (each true or false).",
     .run = State});
const VerbRegistration kStop({.name = "stop",
                              .synopsis = "stop",
                              .help = "Stops the HA service through its service script.",
                              .output = "result (the service script's answer; 0 exits 0, any other exits 2).",
                              .effect = Effect::kChanges,
                              .run = Stop});
// The effect is given once for the whole verb, so it covers get as well as set. There is no run at
// this level because each subcommand brings its own.
const VerbRegistration kBinding({.name = "binding",
                                 .help = "Reads or records the step of the binding procedure in the status file.",
                                 .subcommands = {{.word = "get", .run = GetBinding},
                                                 {.word = "set", .operands = "STEP", .run = SetBinding}},
                                 .output = "get: step (a number).",
                                 .effect = Effect::kChanges});
const VerbRegistration kUnbinding({.name = "unbinding",
                                   .help = "Reads or records the step of the unbinding procedure in the status file.",
                                   .subcommands = {{.word = "get", .run = GetUnbinding},
                                                   {.word = "set", .operands = "STEP", .run = SetUnbinding}},
                                   .output = "get: step (a number).",
                                   .effect = Effect::kChanges});
const VerbRegistration kIsBinding({.name = "is-binding",
                                   .synopsis = "is-binding",
                                   .help = "Tells whether a binding is in progress.",
                                   .output = "binding (true or false; exit 0 or 1).",
                                   .run = IsBinding});

}  // namespace
}  // namespace kovahactl
