// SPDX-License-Identifier: LGPL-2.1-or-later
// Running the cluster tools through the platform's runners, and rerunning a command until
// the CIB shows its change; constraint ids.
#include <unistd.h>

#include "base/fixed_paths.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr int kExecAndWaitAttempts = 5;
constexpr unsigned int kExecAndWaitPauseSeconds = 3;

// The option word that crm's node commands give the platform's KVLIBExecl.
constexpr int kExeclOptionWord = 0xBB;

}  // namespace

int CrmRunArgv(const CrmArgv &argv) { return KVLIBExecv(SysPath(argv[0]), argv.data(), 1); }

int CrmRunArgvExec(const CrmArgv &argv) { return KVLIBExec(SysPath(argv[0]), argv[1], argv[2], argv[3], argv[4]); }

// Every slot is passed: the words past the command's first null slot are null too, and the
// platform stops at the first.
static_assert(kCrmArgvSize == 10, "the runners below pass each slot of a command");

int CrmRunArgvExecl(const CrmArgv &argv) {
  return KVLIBExecl(SysPath(argv[0]), kExeclOptionWord, argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7],
                    argv[8], argv[9], nullptr);
}

FILE *CrmOpenArgv(const CrmArgv &argv) {
  return KVLIBPopen(SysPath(argv[0]), "r", argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8],
                    argv[9], nullptr);
}

int CrmExecAndWait(const char *name, CrmCheck check, int expected, const CrmArgv &argv) {
  for (int attempts = kExecAndWaitAttempts;;) {
    // The command runs even when the predicate would already hold: the caller wants it applied.
    CrmRunArgv(argv);
    if (check(name) == expected) return 1;
    if (--attempts == 0) {
      HA_LOG_ERR("check %s timeout", name);
      return 0;
    }
    sleep(kExecAndWaitPauseSeconds);
  }
}

int CrmConstraintIdGet(char *id, CRM_CONSTRAINT_TYPE type, const char *host) {
  char scratch[kCrmTextSize] = {0};
  const char *text = nullptr;
  switch (type) {
    case CRM_CONSTRAINT_SYNC_DONE: text = "RULE_SYNC_DONE"; break;
    case CRM_CONSTRAINT_SPACE_SYNC: text = "RULE_SPACE_SYNC"; break;
    case CRM_CONSTRAINT_SERV_FAIL: text = "RULE_SERV_FAIL"; break;
    case CRM_CONSTRAINT_MEMSIZE: text = "RULE_MEMSIZE"; break;
    case CRM_CONSTRAINT_PING_SERVER: text = "RULE_PING_SERVER"; break;
    case CRM_CONSTRAINT_VER_MISMATCH: text = "RULE_VER_MISMATCH"; break;
    case CRM_CONSTRAINT_SB:
      if (host == nullptr) return 0;
      // The id goes into constraint XML and XPath expressions.
      if (!CrmIsSafeHostName(host)) {
        HA_LOG_ERRNO_TEXT(EINVAL);
        return 0;
      }
      if (HASnprintf(scratch, sizeof scratch, "RULE_SB_%s", host) < 0) return 0;
      text = scratch;
      break;
    default: return 0;
  }
  return HASnprintf(id, kCrmTextSize, "%s", text) < 0 ? 0 : 1;
}

}  // namespace kovaha
