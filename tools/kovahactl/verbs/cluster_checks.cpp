// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks before a cluster question or change, each made by the library's own calls.
#include "verbs/cluster_checks.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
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

// Far above the command file's size (23 short lines).
constexpr size_t kCommandFileRoom = 64 * 1024;

// 0, or the errno of the first step of making, filling and syncing a file of bytes in
// folder that failed. The file is removed on every way out.
int TryFileOfSize(const std::string &folder, size_t bytes) {
  std::string name = folder + "/.kovahactl-room.XXXXXX";
  kovaha::UniqueFd fd(mkostemp(&name[0], O_CLOEXEC));
  if (!fd.valid()) return errno;
  const std::vector<char> zeros(bytes, 0);
  int error = 0;
  for (size_t done = 0; error == 0 && done < bytes;) {
    const ssize_t n = write(fd.get(), zeros.data() + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd.get()) != 0) error = errno;
  if (error == 0 && close(fd.release()) != 0) error = errno;
  unlink(name.c_str());
  return error;
}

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

int CheckCommandFileRoom(const Invocation &inv) {
  const std::string file = kovaha::SysPath(kovaha::kPathCrmConf).c_str();
  const std::string folder = file.substr(0, file.rfind('/'));
  if (const int error = TryFileOfSize(folder, kCommandFileRoom); error != 0)
    return Failed(inv, "the fixed configuration's command file cannot be written in %s: %s; nothing was erased",
                  folder.c_str(), strerror(error));
  return kExitOk;
}

}  // namespace kovahactl
