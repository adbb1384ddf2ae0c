// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether the HA service and the cluster daemons run on this node; stopping the service.
#include <fcntl.h>

#include "base/fixed_paths.h"
#include "base/trusted_file.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "ha";

using kovaha::SysPath;

int KOVAHAIsActive(void) {
  if (KOVAHAIsRunning() != 1) return 0;
  // The role marker is under /tmp: only a marker of ours counts.
  return kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathRoleActive)) ? 1 : 0;
}

int HAIsUpgrading(void) { return KVLIBFileExist(SysPath(kovaha::kPathUpgrading)); }

int CrsyncIsRunning(void) { return KVLIBProcAliveByPidFile(SysPath(kovaha::kPathCorosyncPid)) == 1 ? 1 : 0; }

int PcmkIsRunning(void) { return KVLIBProcAliveByPidFile(SysPath(kovaha::kPathPacemakerPid)) == 1 ? 1 : 0; }

int HAIsRunningCoroPace(void) {
  int coro = CrsyncIsRunning();
  int pcmk = PcmkIsRunning() != 0 ? 1 : 0;
  // One daemon without the other is a broken stack, worth a line; it counts as down.
  if (coro != pcmk) HA_LOG_ERR("ERROR. corosync:%d. pcmk:%d.", coro, pcmk);
  return coro == 1 && pcmk == 1 ? 1 : 0;
}

int KOVAHAStop(void) {
  if (KOVAHAIsRunning() == 0) return -1;
  return KVLIBExec(SysPath(kovaha::kPathServiceScript), "stop", nullptr, nullptr, nullptr);
}

int KOVAHAIsSafemode(void) {
  kovaha::PriorityBracket bracket;
  return KVLIBFileExist(SysPath(kovaha::kPathSafemode));
}
