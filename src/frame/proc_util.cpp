// SPDX-License-Identifier: LGPL-2.1-or-later
// Which program a process runs, and whether the scheduled-task runner started the caller.
#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "ha";

static int HAProcNameGetByPidUnguarded(int pid, char *buf, unsigned int size) {
  char exe[1024] = {0};
  if (HASnprintf(exe, sizeof exe, "/proc/%d/exe", pid) < 0) {
    HA_LOG_ERR("Failed to prepare exe path");
    return -1;
  }
  // readlink does not terminate; callers hand in a zeroed buffer.
  if (readlink(exe, buf, size) < 0) {
    HA_LOG_ERR("Failed to get file name: %m");
    return -1;
  }
  return 0;
}

int HAProcNameGetByPid(int pid, char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return HAProcNameGetByPidUnguarded(pid, buf, size); });
}

int KOVAHAIsRunByKovaschedtask(void) {
  return kovaha::NoThrow(0, [] {
    char parent[1024] = {0};
    if (HAProcNameGetByPid(static_cast<int>(getppid()), parent, sizeof parent - 1) != 0) {
      HA_LOG_ERR("Failed to get parent name by ppid");
      return 0;
    }
    return strcmp(parent, kovaha::SysPath(kovaha::kPathSchedTask)) == 0 ? 1 : 0;
  });
}
