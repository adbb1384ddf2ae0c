// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether the HA service and the cluster daemons run on this node; stopping the service.
#include <fcntl.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/trusted_file.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "frame/tool_watch.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "ha";

using kovaha::SysPath;

int KOVAHAIsActive(void) {
  return kovaha::NoThrow(0, [&] {
    if (KOVAHAIsRunning() != 1) return 0;
    // The role marker is under /tmp: only a marker of ours counts.
    return kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathRoleActive)) ? 1 : 0;
  });
}

// A marker that could not be looked for is not taken as present.
int HAIsUpgrading(void) {
  return kovaha::NoThrow(0, [&] { return KVLIBFileExist(SysPath(kovaha::kPathUpgrading)); });
}

int CrsyncIsRunning(void) {
  return kovaha::NoThrow(0, [&] { return KVLIBProcAliveByPidFile(SysPath(kovaha::kPathCorosyncPid)) == 1 ? 1 : 0; });
}

int PcmkIsRunning(void) {
  return kovaha::NoThrow(0, [&] { return KVLIBProcAliveByPidFile(SysPath(kovaha::kPathPacemakerPid)) == 1 ? 1 : 0; });
}

int HAIsRunningCoroPace(void) {
  return kovaha::NoThrow(0, [&] {
    int coro = CrsyncIsRunning();
    int pcmk = PcmkIsRunning() != 0 ? 1 : 0;
    // One daemon without the other is a broken stack, worth a line; it counts as down.
    if (coro != pcmk) HA_LOG_ERR("ERROR. corosync:%d. pcmk:%d.", coro, pcmk);
    return coro == 1 && pcmk == 1 ? 1 : 0;
  });
}

int KOVAHAStop(void) {
  return kovaha::NoThrow(-1, [&] {
    if (KOVAHAIsRunning() == 0) return -1;
    return kovaha::RunToolWithinBound(kovaha::kPathServiceScript, [] {
      return KVLIBExec(SysPath(kovaha::kPathServiceScript), "stop", nullptr, nullptr, nullptr);
    });
  });
}

int KOVAHAIsSafemode(void) {
  return kovaha::NoThrow(0, [&] {
    kovaha::PriorityBracket bracket;
    return KVLIBFileExist(SysPath(kovaha::kPathSafemode));
  });
}
