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
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "base/fixed_paths.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "kovacore.h"

using kovaha::UniqueFd;

namespace {

constexpr long kPollNanoseconds = 50L * 1000 * 1000;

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

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Polls for the lock until timeout seconds have passed (one try for 0 or less). Waits
// with nanosleep: whole-second sleep(3) is the caller's, and too coarse here.
bool TakeWithin(int fd, int timeout) {
  double deadline = Now() + (timeout > 0 ? timeout : 0);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Now() >= deadline) {
      errno = ETIMEDOUT;
      return false;
    }
    timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBFileLock(int /*lockId*/, int timeout) {
  UniqueFd fd = OpenLockFile();
  if (!fd.valid() || !TakeWithin(fd.get(), timeout)) return -1;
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
