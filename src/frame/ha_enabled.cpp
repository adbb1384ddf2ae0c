// Whether HA is enabled on this appliance.
#include <fcntl.h>
#include <unistd.h>

#include "frame/fixed_paths.h"
#include "frame/halog.h"

using kovaha::SysPath;

namespace {

// The negative answer is cached in a marker under /tmp, a world-writable place: create it
// without following a planted symbolic link. An existing marker is left as it is.
void WriteNotRunningMarker() {
  int fd = open(SysPath(kovaha::kPathHaNotRunning), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
}

}  // namespace

int KOVAHAIsRunning(void) {
  if (KVLIBFileExist(SysPath(kovaha::kPathHaRunning)) == 1) return 1;
  if (KVLIBFileExist(SysPath(kovaha::kPathHaNotRunning)) == 1) return 0;
  if (KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfoDefaults), "support_ha", "yes", 0) == 1 &&
      KVLIBFileCheckKeyValue(SysPath(kovaha::kPathInfo), "runha", "yes", 0) == 1)
    return 1;
  WriteNotRunningMarker();
  return 0;
}
