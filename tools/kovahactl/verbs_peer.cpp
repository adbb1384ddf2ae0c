// Verbs over peer messaging and the space markers: send-log, smart, trim, sys-part,
// fake-drbd, expand-pre.
#include <cstdio>

#include "kovaha_peer.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// Indexed by the numeric role, so the order must match FAKE_DRBD_ROLE.
const char *const kRoleNames[] = {"none", "primary", "secondary"};

// A role by name, or by number so that any value can be tried.
bool ParseRole(const std::string &text, FAKE_DRBD_ROLE *role) {
  for (int i = 0; i < 3; ++i) {
    if (text == kRoleNames[i]) {
      *role = static_cast<FAKE_DRBD_ROLE>(i);
      return true;
    }
  }
  long number;
  if (!ParseInt(text, &number)) return false;
  *role = static_cast<FAKE_DRBD_ROLE>(number);
  return true;
}

// Reports the outcome of a call that answers 0 or -1.
int Done(int rc, const char *what) {
  if (rc == 0) return 0;
  std::fprintf(stderr, "kovahactl: %s failed\n", what);
  return 1;
}

int SendLog(const Args &args) {
  long logClass, logType;
  if (args.size() != 4 || !ParseInt(args[0], &logClass) || !ParseInt(args[1], &logType))
    return UsageError("send-log");
  return Done(KOVAHALogMessageSend(static_cast<int>(logClass), static_cast<int>(logType), args[2].c_str(),
                                   args[3].c_str()),
              "relaying the log entry");
}

int Smart(const Args &args) {
  if (args.size() != 1) return UsageError("smart");
  return Done(KOVAHASmartRemoteRun(args[0].c_str()), "sending the S.M.A.R.T. test");
}

int Trim(const Args &args) {
  if (args.size() != 1) return UsageError("trim");
  return Done(KOVAHASSDRemoteTrim(args[0].c_str()), "sending the SSD trim");
}

int SysPart(const Args &args) {
  if (!args.empty()) return UsageError("sys-part");
  return Done(KOVAHASetRemoteSysPart(), "sending the system-partition setting");
}

int FakeDrbd(const Args &args) {
  FAKE_DRBD_ROLE role;
  if (args.size() == 2 && args[0] == "set" && ParseRole(args[1], &role))
    return Done(HANoSpaceFakeDRBDRoleSet(role), "setting the fake DRBD role");
  if (args.size() == 1 && args[0] == "get") {
    std::printf("%s\n", kRoleNames[HANoSpaceFakeDRBDRoleGet()]);
    return 0;
  }
  if (args.size() == 1 && args[0] == "clear")
    return Done(HANoSpaceFakeDRBDRoleClear(), "removing the secondary marker");
  return UsageError("fake-drbd");
}

int ExpandPre(const Args &args) {
  if (args.size() != 1) return UsageError("expand-pre");
  return Done(HASpaceExpandResizePre(args[0].c_str()), "writing the space-expansion marker");
}

const VerbRegistration kSendLog({"send-log", "send-log CLASS TYPE EVENT USER",
                                 "Has the other node record a log entry and waits for its answer (about 11 s "
                                 "at most); exits 0 when an answer came.",
                                 SendLog});
const VerbRegistration kSmart({"smart", "smart ARG", "Asks the other node to run a disk S.M.A.R.T. test.",
                               Smart});
const VerbRegistration kTrim({"trim", "trim PATH",
                              "Asks the other node to trim the SSDs of the space at PATH.", Trim});
const VerbRegistration kSysPart({"sys-part", "sys-part", "Asks the other node to set its system partition.",
                                 SysPart});
const VerbRegistration kFakeDrbd(
    {"fake-drbd", "fake-drbd set primary|secondary|N | fake-drbd get | fake-drbd clear",
     "Records, prints (none, primary or secondary) or removes the fake DRBD role.", FakeDrbd});
const VerbRegistration kExpandPre({"expand-pre", "expand-pre SPACE",
                                   "Writes the space-expansion marker naming SPACE.", ExpandPre});

}  // namespace
}  // namespace kovahactl
