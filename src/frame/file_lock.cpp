// SPDX-License-Identifier: LGPL-2.1-or-later
// Operation locks between processes: an exclusive flock on a per-kind file under /tmp/ha/.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/unique_file.h"
#include "frame/halog.h"
#include "frame/shared_paths.h"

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

// Anyone who can open a lock file can hold it: only root and the lock group's members may
// (only the holder's own user without the group).
constexpr mode_t kSharedLockFileMode = 0660;
constexpr mode_t kLockFileMode = 0600;

// Opens the lock file of fixedPath in the checked folder as fopen "w+" would (created,
// read-write; lock files are always empty). One of an older version that others could
// open is replaced by a new one (it may be open already: a narrower mode would not take
// that back); anything else at the name is moved aside.
FILE *OpenLockFile(int dir, const char *fixedPath) {
  const gid_t group = kovaha::OperationLockGroup();
  kovaha::UniqueFd fd =
      kovaha::OpenOrCreateTrusted(dir, kovaha::BaseName(fixedPath), O_RDWR,
                                  group == kovaha::kNoGroup ? kLockFileMode : kSharedLockFileMode, false, group);
  return kovaha::Fdopen(std::move(fd), "w+e").release();
}

}  // namespace

int HAFindLockType(HA_FILE_LOCK_TYPE type) {
  return kovaha::NoThrow(-1, [&] {
    for (int row = 0; row < HA_FILE_LOCK_COUNT; ++row)
      if (rgshalckList[row].type == type) return row;
    return -1;
  });
}

static int HAFileLockUnguarded(FILE **lock, HA_FILE_LOCK_TYPE type, unsigned int retries) {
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
  // The folder is made when missing; one that is not ours is moved aside first, and when
  // it cannot be, the open of the lock file fails.
  const kovaha::UniqueFd dir = kovaha::OpenHaFolder();
  if (!dir.valid()) {
    if (errno == kovaha::kNotOurs) HA_LOG_NOT_OURS(SysPath(kovaha::kPathLockDir).c_str());
    HA_LOG_ERR("mkdir failed %s", strerror(errno));
  }
  kovaha::UniqueFile stream(dir.valid() ? OpenLockFile(dir.get(), rgshalckList[row].path) : nullptr);
  if (!stream) {
    if (dir.valid() && errno == kovaha::kNotOurs) HA_LOG_NOT_OURS(SysPath(rgshalckList[row].path).c_str());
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

int HAFileLock(FILE **lock, HA_FILE_LOCK_TYPE type, unsigned int retries) {
  return kovaha::NoThrow(-1, [&] { return HAFileLockUnguarded(lock, type, retries); });
}

int HAFileUnlock(FILE **lock) {
  return kovaha::NoThrow(-1, [&] {
    if (lock == nullptr || *lock == nullptr) return -1;
    // Closing the stream drops the lock anyway, so a failed release is only logged.
    if (flock(fileno(*lock), LOCK_UN) != 0) HA_LOG_ERR("failed to unlock, errno=%m");
    fclose(*lock);
    *lock = nullptr;
    return 0;
  });
}
