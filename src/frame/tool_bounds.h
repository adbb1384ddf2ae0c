// SPDX-License-Identifier: LGPL-2.1-or-later
// How long each tool the library runs may run, and what is done with one that runs past it.
#ifndef KOVAHA_FRAME_TOOL_BOUNDS_H
#define KOVAHA_FRAME_TOOL_BOUNDS_H

#include <sys/types.h>

#include <vector>

#include "base/fixed_paths.h"

namespace kovaha {

// By the tool's fixed path. Each answers in a second or two on a working cluster (the shell
// in some more, loading and committing a configuration), so one still running at its bound
// hangs (a monitor printing for ever, a tool stuck on a dead daemon): it is killed and its
// run counts as failed. The service script's stop takes as long as the resource manager's
// stop of the pair's resources, each bounded by its own stop timeout: its bound is far
// above their sum. The waits a call makes between runs (for a standby, for an erase to
// show) are the call's own and not bounded here.
struct ToolBound {
  const char *tool;
  int seconds;
};
inline constexpr ToolBound kToolBounds[] = {
    {kPathCrmMon, 30}, {kPathCrmResource, 30}, {kPathCrmNode, 30}, {kPathCibadmin, 30},
    {kPathCrm, 120},   {kPathIpAgent, 60},     {kPathCp, 30},      {kPathServiceScript, 900},
};

// The bound of tool, a fixed path of kToolBounds.
int ToolBoundSeconds(const char *tool);

// The children of one thread of a process, as the kernel lists them: those not yet reaped.
std::vector<pid_t> ChildrenOfThread(pid_t process, pid_t thread);

// Kills pid, a tool (the fixed path tool) that runs past its bound, with everything it
// started, and logs it. pid is a child of the thread tid of this process, not yet reaped.
void KillToolPastItsBound(const char *tool, pid_t tid, pid_t pid);

}  // namespace kovaha

#endif
