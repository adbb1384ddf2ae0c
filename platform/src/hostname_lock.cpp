// SPDX-License-Identifier: LGPL-2.1-or-later
// The system's host-name lock: an exclusive flock on one lock file, shared by every
// process that reads or changes the host name. The descriptor that holds it is kept
// for the process until KVLIBFileUnlock, so lock and unlock may come from different
// calls of the caller.
//
// lockId: the callers pass 0x105 to take and 0x100 to release the lock; the host-name
// lock is the only system lock here, so the id is accepted as it comes and not examined.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "base/bounded_lock.h"
#include "base/fixed_paths.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "kovacore.h"

using kovaha::UniqueFd;

namespace {

std::mutex g_heldMutex;
UniqueFd g_held;  // the descriptor holding the lock, while this process holds it

// Mode of the lock file: every user's processes read and change the host name, so every
// user must be able to open it. Anyone can therefore hold it; the wait for it is bounded
// (the caller's timeout) and ends in the caller's failure.
constexpr mode_t kLockFileMode = 0644;

// Opens the lock file, creating it when missing. It is under /tmp, so it is opened by the
// shared-folder rule: a planted link, FIFO or another user's file is replaced where we may
// remove it, else the lock is not taken.
UniqueFd OpenLockFile() {
  return kovaha::OpenOrCreateTrusted(AT_FDCWD, kovaha::SysPath(kovaha::kPathPlatformHostnameLock), O_RDONLY,
                                     kLockFileMode);
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBFileLock(int /*lockId*/, int timeout) {
  UniqueFd fd = OpenLockFile();
  if (!fd.valid() || !kovaha::FlockWithin(fd.get(), timeout)) return -1;
  // Another thread of this process holds its own descriptor's lock until it unlocks, so
  // the slot is free by the time a second taker gets here.
  std::lock_guard<std::mutex> lock(g_heldMutex);
  g_held = std::move(fd);
  return 0;
}

KVLIB_EXPORT int KVLIBFileUnlock(int /*lockId*/) {
  std::lock_guard<std::mutex> lock(g_heldMutex);
  if (!g_held.valid()) {
    errno = ENOLCK;
    return -1;
  }
  // Closing rather than LOCK_UN: a child forked while the lock was held shares the open
  // file, and its own unlock must not release the parent's lock.
  g_held.reset();
  return 0;
}

}  // extern "C"
