// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over peer messaging and the space markers: send-log, smart, trim, sys-part,
// fake-drbd, expand-pre.
#include <cerrno>
#include <cstring>
#include <string>

#include "base/fixed_paths.h"
#include "facts/crm_tools_run.h"
#include "kovaha_peer.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"
#include "verbs/cluster_checks.h"

namespace kovahactl {
namespace {

// Indexed by role number, so the order has to stay that of FAKE_DRBD_ROLE: 0 is none, 1 primary, 2
// secondary.
const char *const kRoleNames[] = {"none", "primary", "secondary"};

// The search starts at 1, so "none" is refused as a role to set; clear is the way to remove the
// marker. "secondary" is found at index 2 and becomes role 2. When nothing matches, role is left
// unset.
bool ParseRole(const std::string &text, FAKE_DRBD_ROLE *role) {
  for (int i = 1; i < 3; ++i) {
    if (text == kRoleNames[i]) {
      *role = static_cast<FAKE_DRBD_ROLE>(i);
      return true;
    }
  }
  return false;
}

// Reports the outcome of a call that answers 0 or -1, with the cause the call left in
// errno (the tool clears it before the verb runs).
// Peer messages go through the node tool: without it the message could not be sent at all.
int CheckNodeTool(const Invocation &inv) { return CheckToolsInstalled(inv, kovaha::kCrmToolNode); }

int Done(const Invocation &inv, int rc, const char *what) {
  // errno is copied before anything else runs, since formatting or printing the message could
  // overwrite it. Callers pass the library call as the argument rc, so it has just finished when
  // this line is reached.
  const int cause = errno;
  // The result alone decides about success: a leftover errno does not matter when rc is 0. When rc
  // is not 0 and errno is 0, the message goes without a cause, for example "sending the SSD trim
  // failed".
  if (rc == 0) return kExitOk;
  if (cause != 0) return Failed(inv, "%s failed: %s", what, std::strerror(cause));
  return Failed(inv, "%s failed", what);
}

// The order is count, numbers, tool, message: mistakes in the command line are reported even where
// the node tool is not installed, and nothing is sent until all of them have passed.
int SendLog(const Invocation &inv) {
  long logClass, logType;
  if (inv.args.size() != 4) return UsageError(inv);
  if (!ParseInt(inv.args[0], &logClass) || !ParseInt(inv.args[1], &logType))
    return UsageError(inv, "CLASS and TYPE must be numbers");
  // The status is passed on as it is, because the check has already reported what is missing.
  if (const int rc = CheckNodeTool(inv); rc != kExitOk) return rc;
  // The relay goes through two files: the request sent to the active node and the answer
  // its receiver writes back; a failure names both.
  const std::string what = std::string("relaying the log entry (request ") +
                           kovaha::SysPath(kovaha::kPathLogRequest).c_str() + ", answer " +
                           kovaha::SysPath(kovaha::kPathLogResponse).c_str() + ")";
  // The text in what is built before this statement on purpose: building it inside the call to
  // Done could change errno between the failure and the moment Done reads it.
  return Done(inv,
              KOVAHALogMessageSend(static_cast<int>(logClass), static_cast<int>(logType), inv.args[2].c_str(),
                                   inv.args[3].c_str()),
              what.c_str());
}

int Smart(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  // The tool is checked just before the message goes out, so a missing tool gets its own message
  // instead of a general failure to send.
  if (const int rc = CheckNodeTool(inv); rc != kExitOk) return rc;
  return Done(inv, KOVAHASmartRemoteRun(inv.args[0].c_str()), "sending the S.M.A.R.T. test");
}

int Trim(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  if (const int rc = CheckNodeTool(inv); rc != kExitOk) return rc;
  // PATH is handed over as typed; this node does not test whether it exists.
  return Done(inv, KOVAHASSDRemoteTrim(inv.args[0].c_str()), "sending the SSD trim");
}

int SysPart(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (const int rc = CheckNodeTool(inv); rc != kExitOk) return rc;
  return Done(inv, KOVAHASetRemoteSysPart(), "sending the system-partition setting");
}

int SetFakeDrbd(const Invocation &inv) {
  FAKE_DRBD_ROLE role;
  // args[1] is the role, as args[0] holds the word set. An unknown role ends here, before the
  // marker is touched.
  if (!ParseRole(inv.args[1], &role))
    return UsageError(inv, "the role is primary or secondary, not %s", inv.args[1].c_str());
  // The fake DRBD calls are not peer messages, so none of these three subcommands asks for the
  // node tool.
  return Done(inv, HANoSpaceFakeDRBDRoleSet(role), "setting the fake DRBD role");
}

int GetFakeDrbd(const Invocation &inv) {
  const int role = HANoSpaceFakeDRBDRoleGet();
  // The number is checked against the table before it is used as an index, so a negative result or
  // an unknown role prints as none. The verb therefore succeeds with an answer even when no role
  // is recorded.
  return Print(inv, {{"role", role >= 0 && role < 3 ? kRoleNames[role] : "none"}});
}

int ClearFakeDrbd(const Invocation &inv) {
  return Done(inv, HANoSpaceFakeDRBDRoleClear(), "removing the secondary marker");
}

int ExpandPre(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  // Goes through Done like the peer messages, so a marker that cannot be written is reported with
  // the system's reason when there is one.
  return Done(inv, HASpaceExpandResizePre(inv.args[0].c_str()), "writing the space-expansion marker");
}

const VerbRegistration kSendLog(
    {.name = "send-log",
     .synopsis = "send-log CLASS TYPE EVENT USER",
     .help = "Has the other node record a log entry and waits for its answer (about 11 s at "
             "most).",
     .effect = Effect::kChanges,
     .run = SendLog});
// The hyphen rule is in the help because a disk test argument often begins with one and would
// otherwise be read as an option of the tool.
const VerbRegistration kSmart(
    {.name = "smart",
     .synopsis = "smart [--] ARG",
     .help = "Asks the other node to run a disk S.M.A.R.T. test with ARG (give -- before an ARG "
             "that begins with a hyphen).",
     .effect = Effect::kChanges,
     .run = Smart});
const VerbRegistration kTrim({.name = "trim",
                              .synopsis = "trim PATH",
                              .help = "Asks the other node to trim the SSDs of the space at PATH.",
                              .effect = Effect::kChanges,
                              .run = Trim});
const VerbRegistration kSysPart({.name = "sys-part",
                                 .synopsis = "sys-part",
                                 .help = "Asks the other node to set its system partition.",
                                 .effect = Effect::kChanges,
                                 .run = SysPart});
// The operands "primary|secondary" repeat the words that ParseRole accepts, while get can also
// print none. The effect covers the whole verb, including get.
const VerbRegistration kFakeDrbd({.name = "fake-drbd",
                                  .help = "Records, reads or removes the fake DRBD role.",
                                  .subcommands = {{.word = "set", .operands = "primary|secondary", .run = SetFakeDrbd},
                                                  {.word = "get", .run = GetFakeDrbd},
                                                  {.word = "clear", .run = ClearFakeDrbd}},
                                  .output = "get: role (none, primary or secondary).",
                                  .effect = Effect::kChanges});
// SPACE reaches the library unchanged, so the marker names it just as it was typed.
const VerbRegistration kExpandPre({.name = "expand-pre",
                                   .synopsis = "expand-pre SPACE",
                                   .help = "Writes the space-expansion marker naming SPACE.",
                                   .effect = Effect::kChanges,
                                   .run = ExpandPre});

}  // namespace
}  // namespace kovahactl
