// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether HA is enabled on this appliance.
#include "base/fixed_paths.h"
#include "frame/halog.h"
#include "frame/marker_file.h"

using kovaha::SysPath;

int KOVAHAIsRunning(void) {
  if (KVLIBFileExist(SysPath(kovaha::kPathHaRunning)) == 1) return 1;
  if (KVLIBFileExist(SysPath(kovaha::kPathHaNotRunning)) == 1) return 0;
  if (KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfoDefaults), "support_ha", "yes", 0) == 1 &&
      KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfo), "runha", "yes", 0) == 1)
    return 1;
  // The negative answer is cached in a marker under world-writable /tmp.
  kovaha::TouchMarkerFile(SysPath(kovaha::kPathHaNotRunning));
  return 0;
}
