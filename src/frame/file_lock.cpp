// SPDX-License-Identifier: LGPL-2.1-or-later
// Operation locks between processes: an exclusive flock on a per-kind file under /tmp/ha/.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "base/owned_file.h"
#include "base/unique_file.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "ha";

using kovaha::SysPath;

const HA_FILE_LOCK_ENTRY rgshalckList[HA_FILE_LOCK_COUNT] = {
    {HA_LOCK_SPACE, kovaha::kPathLockSpace},
    {HA_LOCK_INFOSET, kovaha::kPathLockInfoset},
    {HA_LOCK_UPGRADE, kovaha::kPathLockUpgrade},
    {HA_LOCK_LOG_SEND, kovaha::kPathLockLogSend},
    {HA_LOCK_SPACE_CHECK_TASK, kovaha::kPathLockSpaceCheckTask},
    {HA_LOCK_LOAD_OVERVIEW, kovaha::kPathLockLoadOverview},
    {HA_LOCK_LOAD_SPACE, kovaha::kPathLockLoadSpace},
    {HA_LOCK_CRM_OPERATION, kovaha::kPathLockCrmOperation},
    {HA_LOCK_DISK_INFO, kovaha::kPathLockDiskInfo},
    {HA_LOCK_HB_OPERATION, kovaha::kPathLockHbOperation},
};

namespace {

// /tmp/ha/ lives in a world-writable place: another user could have made it, or planted a
// symbolic link there to a folder of their choosing. The folder is used only when it is a
// real directory of ours that nobody else may write to; it is then held open so that the
// lock files are opened inside the very folder that was checked, not one swapped in since.
kovaha::UniqueFd OpenLockDir() {
  // Without its trailing slash, which would make open follow a link at the name after all.
  std::string path = SysPath(kovaha::kPathLockDir).c_str();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  kovaha::UniqueFd dir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (dir.valid() && (fstat(dir.get(), &st) != 0 || !kovaha::IsOwnedByUs(st, S_IFDIR))) {
    dir.reset();
    errno = EPERM;
  }
  return dir;
}

// Opens a lock file in the checked folder as fopen "w+" would (created, emptied,
// read-write), refusing a symbolic link at its name.
FILE *OpenLockFile(const char *fixedPath) {
  kovaha::UniqueFd dir = OpenLockDir();
  if (!dir.valid()) return nullptr;
  const char *name = strrchr(fixedPath, '/') + 1;
  return kovaha::Fdopen(kovaha::UniqueFd(openat(dir.get(), name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)),
                        "w+e")
      .release();
}

}  // namespace

int HAFindLockType(HA_FILE_LOCK_TYPE type) {
  for (int row = 0; row < HA_FILE_LOCK_COUNT; ++row)
    if (rgshalckList[row].type == type) return row;
  return -1;
}

int HAFileLock(FILE **lock, HA_FILE_LOCK_TYPE type, unsigned int retries) {
  if (lock == nullptr) {
    HA_LOG_ERR("Error parameter");
    return -1;
  }
  // The handle is set only once the lock is held. A failed call leaves it as it came: a
  // null handle stays null, and one that holds a lock keeps it, since closing its stream
  // would hand that lock to another process in the middle of the caller's work.
  int row = HAFindLockType(type);
  if (row < 0) {
    HA_LOG_ERR("Error file lock type : %d", static_cast<int>(type));
    return -1;
  }
  if (mkdir(SysPath(kovaha::kPathLockDir), 0755) != 0 && errno != EEXIST)
    HA_LOG_ERR("mkdir failed %s", strerror(errno));

  kovaha::UniqueFile stream(OpenLockFile(rgshalckList[row].path));
  if (!stream) {
    HA_LOG_ERR("failed to fopen %s, errno=%m", SysPath(rgshalckList[row].path).c_str());
    return -1;
  }
  // Poll rather than block, so a caller waits at most about `retries` seconds.
  for (unsigned int attempt = 0;; ++attempt) {
    if (flock(fileno(stream.get()), LOCK_EX | LOCK_NB) == 0) {
      *lock = stream.release();
      return 0;
    }
    if (attempt == retries) return -1;
    sleep(1);
  }
}

int HAFileUnlock(FILE **lock) {
  if (lock == nullptr || *lock == nullptr) return -1;
  // Closing the stream drops the lock anyway, so a failed release is only logged.
  if (flock(fileno(*lock), LOCK_UN) != 0) HA_LOG_ERR("failed to unlock, errno=%m");
  fclose(*lock);
  *lock = nullptr;
  return 0;
}
