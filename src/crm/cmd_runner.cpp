// Running the cluster tools and confirming a change by polling the CIB; constraint ids;
// the service-IP agent and its is-managed switch.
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
  CrmArgv argv = kCrmArgvCibQuery;
  argv[kCrmCibQueryXpathSlot] = xpath;
  return CrmRunArgv(argv);
}

// posix_spawn reports a failed exec of the agent through its result, where a forked
// child would have ended with status 1 unseen by the parent; only a failure to create the
// process at all is the fork failure worth a line.
bool IsProcessCreationFailure(int err) { return err == EAGAIN || err == ENOMEM || err == ENOSYS; }

}  // namespace

int CrmRunArgv(const CrmArgv &argv) { return KVLIBExecv(SysPath(argv[0]), argv.data(), 1); }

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
      if (!CrmIsXmlSafe(host)) {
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

int CrmRunIPAgent(BOOL stop) {
  const char *const argv[] = {kPathIpAgent, stop != FALSE ? "stop" : "start", nullptr};
  // The agent gets this one entry and nothing of the caller's environment.
  const char *const envp[] = {kAgentEnvironment, nullptr};
  pid_t pid = -1;
  // posix_spawn rather than fork: the callers include large web-API processes, whose page
  // tables a fork would copy.
  int err = posix_spawn(&pid, SysPath(kPathIpAgent), nullptr, nullptr, const_cast<char *const *>(argv),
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
  const CrmArgv argv = {kPathCrmResource, "--resource",      kCrmResIp, "--set-parameter",
                        "is-managed",     "--meta",          "--parameter-value",
                        wanted ? "true" : "false"};
  CrmOperationLock lock;
  if (!lock.held()) HA_LOG_ERR("Failed to lock file for operating %s", kCrmResIp);
  CrmExecAndWait(kCrmResIp, CrmIsResourceManaged, wanted ? 1 : 0, argv);
  return 0;
}

}  // namespace kovaha
