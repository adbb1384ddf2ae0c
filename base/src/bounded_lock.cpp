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
constexpr long kLongestPollNanoseconds = 50L * 1000 * 1000;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

bool Passed(const timespec &deadline) {
  const timespec now = Now();
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

// Polls until deadline: false with ETIMEDOUT once it has passed.
bool FlockBefore(int fd, const timespec &deadline) {
  for (long pause = kFirstPollNanoseconds;; pause = std::min(pause * 2, kLongestPollNanoseconds)) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Passed(deadline)) {
      errno = ETIMEDOUT;
      return false;
    }
    const timespec wait{0, pause};
    nanosleep(&wait, nullptr);
  }
}

timespec DeadlineIn(int seconds) {
  timespec deadline = Now();
  deadline.tv_sec += seconds > 0 ? seconds : 0;
  return deadline;
}

// True when name in dir is the file fd has open.
bool IsAtName(int dir, const char *name, int fd) {
  struct stat held;
  struct stat named;
  return fstat(fd, &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

bool FlockWithin(int fd, int seconds) { return FlockBefore(fd, DeadlineIn(seconds)); }

UniqueFd LockFileWithin(int dir, const char *name, mode_t mode, int seconds) {
  const timespec deadline = DeadlineIn(seconds);
  for (;;) {
    UniqueFd fd = OpenOrCreateTrusted(dir, name, O_RDWR, mode);
    if (!fd.valid() || !FlockBefore(fd.get(), deadline)) return UniqueFd();
    if (IsAtName(dir, name, fd.get())) return fd;
    if (Passed(deadline)) {
      errno = ETIMEDOUT;
      return UniqueFd();
    }
  }
}

}  // namespace kovaha
