// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks before a cluster question or change, each made by the library's own calls.
#include "verbs/cluster_checks.h"

#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "facts/crm_tools_run.h"
#include "facts/state_status_names.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

const char *Running(int yes) { return yes == 1 ? "running" : "not running"; }

}  // namespace

int CheckToolsInstalled(const Invocation &inv, unsigned tools) {
  std::string missing;
  for (const kovaha::CrmToolPath &t : kovaha::kCrmToolPaths)
    if ((tools & t.tool) != 0 && access(kovaha::SysPath(t.path), X_OK) != 0)
      missing += std::string(missing.empty() ? "" : ", ") + t.path;
  if (!missing.empty())
    return FailedFor(inv, Reason::kNotInstalled, "the cluster tools are missing: %s", missing.c_str());
  return kExitOk;
}

int CheckClusterReachable(const Invocation &inv, unsigned tools) {
  if (KOVAHAIsRunning() != 1) return FailedFor(inv, Reason::kUnavailable, "HA is not enabled on this node");
  // The check itself asks for this node's status.
  if (const int rc = CheckToolsInstalled(inv, tools | kovaha::CrmToolsRunBy({"HANodeStatusGet"})); rc != kExitOk)
    return rc;
  if (HAIsRunningCoroPace() != 1)
    return FailedFor(inv, Reason::kNotConnected,
                     "the cluster stack does not run on this node (Corosync %s, Pacemaker %s)",
                     Running(CrsyncIsRunning()), Running(PcmkIsRunning()));
  const _tag_NODE_STATUS_ local = HANodeStatusGet(NODE_TYPE_LOCAL);
  if (!kovaha::NodeStatusIsUp(local))
    return FailedFor(inv, Reason::kNotConnected,
                     "the cluster monitor does not show this node online (status %s), so the CIB cannot be asked",
                     HANodeStatusStr(local));
  return kExitOk;
}

}  // namespace kovahactl
