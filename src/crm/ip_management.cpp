// SPDX-License-Identifier: LGPL-2.1-or-later
// The service-IP resource: whether the resource manager manages it, the switch that hands
// it to the resource manager or takes it away, and its restart past the resource manager.
#include "base/fixed_paths.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

// Sets the is-managed meta attribute of the service-IP resource.
constexpr CrmArgv SetIpManagedCommand(bool managed) {
  return {kPathCrmResource, "--resource", kCrmResIp,           "--set-parameter",
          "is-managed",     "--meta",     "--parameter-value", managed ? "true" : "false"};
}

}  // namespace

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
