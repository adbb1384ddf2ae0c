// SPDX-License-Identifier: LGPL-2.1-or-later
// Running the cluster tools and confirming a change by polling the CIB; the service-IP
// agent and its is-managed switch.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr int kExecAndWaitAttempts = 5;
constexpr unsigned int kExecAndWaitPauseSeconds = 3;

constexpr char kXpathNotManaged[] =
    "//nvpair[@id=\"%s-meta_attributes-is-managed\" and @name=\"is-managed\" and @value=\"false\"]";
constexpr char kXpathTargetRole[] = "//nvpair[@id=\"%s-meta_attributes-target-role\" and @name=\"target-role\"]";

// The option word that crm's node commands give the platform's KVLIBExecl.
constexpr int kExeclOptionWord = 0xBB;

// The predicates' query: exit status 0 exactly when xpath selects something in the CIB.
constexpr CrmArgv CheckCibCommand(const char *xpath) { return {kPathCibadmin, "-Ql", "--xpath", xpath}; }

// Sets the is-managed meta attribute of the service-IP resource.
constexpr CrmArgv SetIpManagedCommand(bool managed) {
  return {kPathCrmResource, "--resource", kCrmResIp,           "--set-parameter",
          "is-managed",     "--meta",     "--parameter-value", managed ? "true" : "false"};
}

// Starts or stops the service-IP agent; it is given this one environment entry and nothing
// of the caller's environment.
constexpr CrmArgv RunIpAgentCommand(bool stop) { return {kPathIpAgent, stop ? "stop" : "start"}; }
constexpr char kAgentEnvironment[] = "OCF_ROOT=/lib/ocf";

// Runs one CIB query for format filled with name: the tool's run result, or -1 when name
// could change the expression (refused and logged) or the expression does not fit.
int CibQuery(const char *format, const char *name) {
  if (!CrmIsXmlSafe(name)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  char xpath[kCrmTextSize] = {0};
  if (HASnprintf(xpath, sizeof xpath, format, name) < 0) return -1;
  return CrmRunArgv(CheckCibCommand(xpath));
}

// posix_spawn reports a failed exec of the agent through its result, where a forked
// child would have ended with status 1 unseen by the parent; only a failure to create the
// process at all is the fork failure worth a line.
bool IsProcessCreationFailure(int err) { return err == EAGAIN || err == ENOMEM || err == ENOSYS; }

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

int CrmIsResourceManaged(const char *resource) { return CibQuery(kXpathNotManaged, resource) != 0 ? 1 : 0; }

int CrmHasTargetRole(const char *resource) { return CibQuery(kXpathTargetRole, resource) == 0 ? 1 : 0; }

int CrmHasLocation(const char *id) { return CibQuery(kCrmXpathLocationById, id) == 0 ? 1 : 0; }

int CrmRunIPAgent(BOOL stop) {
  const CrmArgv argv = RunIpAgentCommand(stop != FALSE);
  const char *const envp[] = {kAgentEnvironment, nullptr};
  pid_t pid = -1;
  // Started here, not through the platform's runners: they pass the caller's environment on,
  // and the agent must see exactly OCF_ROOT. posix_spawn rather than fork, as the platform
  // does: the callers include large web-API processes, whose page tables a fork would copy.
  int err = posix_spawn(&pid, SysPath(kPathIpAgent), nullptr, nullptr, const_cast<char *const *>(argv.data()),
                        const_cast<char *const *>(envp));
  if (err != 0) {
    if (IsProcessCreationFailure(err)) {
      errno = err;
      HA_LOG_ERR("Failed to fork process: %m");
    }
    return 0;
  }
  int status = -1;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

int CrmSetIPManaged(BOOL managed) {
  const bool wanted = managed != FALSE;
  CrmOperationLock lock;
  if (!lock.held()) HA_LOG_ERR("Failed to lock file for operating %s", kCrmResIp);
  CrmExecAndWait(kCrmResIp, CrmIsResourceManaged, wanted ? 1 : 0, SetIpManagedCommand(wanted));
  return 0;
}

}  // namespace kovaha
