// SPDX-License-Identifier: LGPL-2.1-or-later
// The service-IP resource: whether the resource manager manages it, the switch that hands
// it to the resource manager or takes it away, and its restart past the resource manager
// through the service-IP agent, run directly.
#include <errno.h>
#include <sys/wait.h>

#include "base/clean_spawn.h"
#include "base/fixed_paths.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"
#include "frame/tool_watch.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

// Starts or stops the service-IP agent; it is given this one environment entry and nothing
// of the caller's environment.
constexpr CrmArgv RunIpAgentCommand(bool stop) { return {kPathIpAgent, stop ? "stop" : "start"}; }
constexpr char kAgentEnvironment[] = "OCF_ROOT=/lib/ocf";

// posix_spawn reports a failed exec of the agent through its result, where a forked
// child would have ended with status 1 unseen by the parent; only a failure to create the
// process at all is the fork failure worth a line.
bool IsProcessCreationFailure(int err) { return err == EAGAIN || err == ENOMEM || err == ENOSYS; }

// Sets the is-managed meta attribute of the service-IP resource.
constexpr CrmArgv SetIpManagedCommand(bool managed) {
  return {kPathCrmResource, "--resource", kCrmResIp,           "--set-parameter",
          "is-managed",     "--meta",     "--parameter-value", managed ? "true" : "false"};
}

}  // namespace

int CrmRunIPAgent(BOOL stop) {
  const CrmArgv argv = RunIpAgentCommand(stop != FALSE);
  const char *const envp[] = {kAgentEnvironment, nullptr};
  // Started here, not through the platform's runners: they pass the caller's environment on,
  // and the agent must see exactly OCF_ROOT. Its output stays the caller's, as a forked
  // agent's would.
  int status = -1;
  RunToolWithinBound(kPathIpAgent, [&] {
    const pid_t pid = SpawnCleanChild(SysPath(kPathIpAgent), argv.data(), envp, kChildStdoutInherited);
    if (pid < 0) {
      if (IsProcessCreationFailure(errno)) HA_LOG_ERR("Failed to fork process: %m");
      return -1;
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
  });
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

using namespace kovaha;

int HACrmIsIPUnmanaged(void) { return 1 - CrmIsResourceManaged(kCrmResIp); }

int HACrmUnmanageIP(void) {
  HA_LOG_NOTICE("HA crm unmanage IP");
  return CrmSetIPManaged(FALSE);
}

int HACrmManageIP(void) {
  HA_LOG_NOTICE("HA crm manage IP");
  CrmSetIPManaged(TRUE);
  return 0;
}

int HACrmRestartIP(void) {
  // The agent is run past the resource manager, which must not fight the restart.
  HACrmUnmanageIP();
  if (CrmRunIPAgent(TRUE) == 0) {
    HA_LOG_ERR("Failed to stop ip");
    return -1;
  }
  if (CrmRunIPAgent(FALSE) == 0) {
    HA_LOG_ERR("Failed to start ip");
    return -1;
  }
  HACrmManageIP();
  return 0;
}
