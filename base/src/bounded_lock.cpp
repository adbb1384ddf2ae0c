// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/bounded_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "base/trusted_file.h"

namespace kovaha {

namespace {

constexpr long kFirstPollNanoseconds = 1000L * 1000;
constexpr long kLongestPollNanoseconds = 10L * 1000 * 1000;

// How often the lock file is opened again when its name has come to name another file.
constexpr int kOpenAttempts = 16;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

bool Passed(const timespec &deadline) {
  const timespec now = Now();
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

timespec DeadlineIn(int seconds) {
  timespec deadline = Now();
  deadline.tv_sec += seconds > 0 ? seconds : 0;
  return deadline;
}

bool SameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Polls tryLock (true once the lock is held; false with errno, EWOULDBLOCK or EAGAIN while
// another holds it) for seconds: false with ETIMEDOUT then. With restartOnChange, each
// change of the file (its holders record their progress in it) starts the seconds again.
template <typename TryLock>
bool LockPolling(int fd, int seconds, bool restartOnChange, TryLock tryLock) {
  timespec deadline = DeadlineIn(seconds);
  struct stat seen {};
  if (restartOnChange && fstat(fd, &seen) != 0) return false;
  for (long pause = kFirstPollNanoseconds;; pause = std::min(pause * 2, kLongestPollNanoseconds)) {
    if (tryLock()) return true;
    if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    struct stat now {};
    if (restartOnChange && fstat(fd, &now) == 0 && !SameTime(now.st_ctim, seen.st_ctim)) {
      seen = now;
      deadline = DeadlineIn(seconds);
    } else if (Passed(deadline)) {
      errno = ETIMEDOUT;
      return false;
    }
    const timespec wait{0, pause};
    nanosleep(&wait, nullptr);
  }
}

bool FlockPolling(int fd, int seconds, bool restartOnChange) {
  return LockPolling(fd, seconds, restartOnChange, [fd] { return flock(fd, LOCK_EX | LOCK_NB) == 0; });
}

// True when name in dir is the file fd has open.
bool IsAtName(int dir, const char *name, int fd) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

bool FlockWithin(int fd, int seconds) { return FlockPolling(fd, seconds, false); }

bool OpenFileLockWithin(int fd, short type, int seconds) {
  return LockPolling(fd, seconds, false, [fd, type] {
    struct flock whole = {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
  });
}

UniqueFd LockFileWithin(int dir, const char *name, mode_t mode, int seconds) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    UniqueFd fd = OpenOrCreateTrusted(dir, name, O_RDWR, mode);
    if (!fd.valid() || !FlockPolling(fd.get(), seconds, true)) return UniqueFd();
    if (IsAtName(dir, name, fd.get())) return fd;
  }
  errno = ETIMEDOUT;  // the name kept naming another file under every lock taken
  return UniqueFd();
}

}  // namespace kovaha
