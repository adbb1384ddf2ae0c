// SPDX-License-Identifier: LGPL-2.1-or-later
// Running the cluster tools through the platform's runners, each within its bound, and
// rerunning a command until the CIB shows its change.
#include <unistd.h>

#include "base/fixed_paths.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"
#include "frame/tool_watch.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr int kExecAndWaitAttempts = 5;
constexpr unsigned int kExecAndWaitPauseSeconds = 3;

// The option word that crm's node commands give the platform's KVLIBExecl.
constexpr int kExeclOptionWord = 0xBB;

}  // namespace

int CrmRunArgv(const CrmArgv &argv) {
  return RunToolWithinBound(argv[0], [&] { return KVLIBExecv(SysPath(argv[0]), argv.data(), 1); });
}

int CrmRunArgvExec(const CrmArgv &argv) {
  return RunToolWithinBound(argv[0], [&] { return KVLIBExec(SysPath(argv[0]), argv[1], argv[2], argv[3], argv[4]); });
}

// Every slot is passed: the words past the command's first null slot are null too, and the
// platform stops at the first.
static_assert(kCrmArgvSize == 10, "the runners below pass each slot of a command");

int CrmRunArgvExecl(const CrmArgv &argv) {
  return RunToolWithinBound(argv[0], [&] {
    return KVLIBExecl(SysPath(argv[0]), kExeclOptionWord, argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7],
                      argv[8], argv[9], nullptr);
  });
}

FILE *CrmOpenArgv(const CrmArgv &argv) {
  return KVLIBPopen(SysPath(argv[0]), "r", argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8],
                    argv[9], nullptr);
}

int CrmExecAndWait(const char *name, CrmCheck check, int expected, const CrmArgv &argv, const CrmArgv *refused) {
  const CrmArgv *command = &argv;
  for (int attempts = kExecAndWaitAttempts;;) {
    // The command runs even when the predicate would already hold: the caller wants it applied.
    const int result = CrmRunArgv(*command);
    if (check(name) == expected) return 1;
    if (--attempts == 0) {
      HA_LOG_ERR("check %s timeout", name);
      return 0;
    }
    if (result != 0 && refused != nullptr && command != refused) {
      HA_LOG_WARN("%s %s refused for %s: %d, made by %s", argv[0], argv[1], name, result, (*refused)[0]);
      command = refused;
    }
    sleep(kExecAndWaitPauseSeconds);
  }
}

}  // namespace kovaha
