// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether HA is enabled on this appliance.
#include <fcntl.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "frame/halog.h"
#include "frame/shared_paths.h"

using kovaha::SysPath;

static int KOVAHAIsRunningUnguarded(void) {
  // Both markers are under /tmp: only markers of ours count, so another user can neither
  // switch HA on nor off for this library's callers.
  if (kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathHaRunning))) return 1;
  if (kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathHaNotRunning))) return 0;
  if (KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfoDefaults), "support_ha", "yes", 0) == 1 &&
      KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfo), "runha", "yes", 0) == 1)
    return 1;
  // The negative answer is cached in a marker under world-writable /tmp.
  kovaha::TouchMarkerFile(AT_FDCWD, SysPath(kovaha::kPathHaNotRunning));
  return 0;
}

// Not enabled when that cannot be told.
int KOVAHAIsRunning(void) {
  return kovaha::NoThrow(0, [] { return KOVAHAIsRunningUnguarded(); });
}
