// SPDX-License-Identifier: LGPL-2.1-or-later
// Client side of the config-sync daemon's named-pipe protocol: one client at a time
// (an advisory lock on the client lock file), one command byte per request on the
// command pipe, the reply read line by line from the data pipe.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "kovacore.h"
#include "kovaha_sync.h"
#include "sync/reply_limits.h"

using kovaha::SysPath;
using kovaha::UniqueFd;

namespace {

constexpr int kLineMax = 255;         // bytes of a reply line before its newline
constexpr int kWouldBlockLimit = 50;  // would-block reads one line may take
constexpr useconds_t kWouldBlockWaitUs = 100;
// Only this user may open the lock file: anyone who can open it can hold it, and a file
// that group or others may write does not pass the shared-folder rule.
constexpr mode_t kClientLockMode = 0600;

// Opens one of the daemon's pipes without blocking and without creating it. The paths
// live in /tmp, so only a FIFO of ours (root's, the daemon's, or the caller's own) that no
// one else may write counts: a planted link, a regular file in a pipe's place or another
// user's FIFO is refused like a missing pipe, so the command byte never lands in some
// other file and no one else's answers are taken for the daemon's.
UniqueFd OpenDaemonPipe(const char *fixedPath, int accessMode) {
  return kovaha::OpenTrusted(AT_FDCWD, SysPath(fixedPath), accessMode, S_IFIFO);
}

// True when the descriptor still names the file at the lock path. A holder removes the
// lock file at the end of its conversation; a client that opened the file just before
// that would otherwise lock a file nobody else can find, next to a new holder.
bool LockedFileIsCurrent(int fd, const char *path) {
  struct stat held, current;
  return ::fstat(fd, &held) == 0 && ::lstat(path, &current) == 0 && held.st_dev == current.st_dev &&
         held.st_ino == current.st_ino;
}

// Takes the client lock without waiting: 0 with the descriptor in *lock, or -3, -11, -12.
int TakeClientLock(UniqueFd *lock) {
  for (;;) {
    SysPath path(kovaha::kPathLsyncdClientLock);
    // World-writable /tmp: a planted link or another user's file is replaced, never used.
    UniqueFd fd = kovaha::OpenOrCreateTrusted(AT_FDCWD, path, O_RDWR, kClientLockMode);
    if (!fd.valid()) return SYNC_ERR_LOCK_OPEN;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? SYNC_ERR_BUSY : SYNC_ERR_LOCK_REFUSED;
    if (LockedFileIsCurrent(fd.get(), path)) {
      *lock = std::move(fd);
      return 0;
    }
  }
}

// A call that fails for want of memory answers -1, a value the channel's own codes never
// take, with errno ENOMEM.
constexpr int kOutOfMemory = -1;

}  // namespace

static int ReadLineUnguarded(int fd, char *buf, int len) {
  char line[kLineMax + 1];
  int used = 0;
  int wouldBlock = 0;  // counted over the whole line, not reset when a byte arrives
  const kovaha::WaitLimit limit;
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 0) return SYNC_ERR_EOF;
    if (n < 0) {
      if (errno != EAGAIN) return SYNC_ERR_EOF;
      ::usleep(kWouldBlockWaitUs);
      if (++wouldBlock >= kWouldBlockLimit) return SYNC_ERR_STALLED;
      continue;
    }
    if (c == '\n') break;
    // Bytes past the line limit are dropped up to the newline, so that the next read
    // starts on the next line and the reply stays in step with its count; but only within
    // the wait limit, past which the line counts as stalled like one that stopped coming.
    if (used < kLineMax) {
      line[used++] = c;
    } else if (limit.Passed()) {
      return SYNC_ERR_STALLED;
    }
  }
  if (buf != nullptr && len > 0) {
    int keep = used < len - 1 ? used : len - 1;
    ::memcpy(buf, line, keep);
    buf[keep] = '\0';
  }
  return 0;
}

int ReadLine(int fd, char *buf, int len) {
  return kovaha::NoThrow(kOutOfMemory, [&] { return ReadLineUnguarded(fd, buf, len); });
}

static int GetDataPipeUnguarded(int &fd) {
  UniqueFd data = OpenDaemonPipe(kovaha::kPathLsyncdFifoData, O_RDONLY);
  fd = data.release();
  if (fd < 0) return SYNC_ERR_DATA_PIPE;
  // poll rather than select: the caller may hold more descriptors than an fd_set covers.
  struct pollfd pfd = {fd, POLLIN, 0};
  const struct timespec timeout = {kovaha::kReplyWaitSeconds, 0};
  int ready = ::ppoll(&pfd, 1, &timeout, nullptr);
  if (ready < 0 || (ready > 0 && (pfd.revents & POLLNVAL) != 0)) return SYNC_ERR_WAIT;
  if (ready == 0) return SYNC_ERR_TIMEOUT;
  return 0;
}

int GetDataPipe(int &fd) {
  return kovaha::NoThrow(kOutOfMemory, [&] { return GetDataPipeUnguarded(fd); });
}

static int SendCmdUnguarded(char cmd, char *buf, unsigned int len, int &lockFd) {
  if (KVLIBProcAliveByPidFile(SysPath(kovaha::kPathLsyncdPid)) != 1) return SYNC_ERR_NOT_RUNNING;

  UniqueFd lock;
  int rc = TakeClientLock(&lock);
  if (rc != 0) return rc;
  lockFd = lock.release();  // held by the caller until SystemSyncExit

  // Throw away whatever an earlier conversation left unread.
  {
    UniqueFd data = OpenDaemonPipe(kovaha::kPathLsyncdFifoData, O_RDONLY);
    if (!data.valid()) return SYNC_ERR_DATA_PIPE;
    // A daemon that never stops writing would hold the drain for ever: within the wait
    // limit the drain empties the pipe, after it the command goes out all the same.
    const kovaha::WaitLimit limit;
    while (::read(data.get(), buf, len) > 0 && !limit.Passed()) {
    }
  }

  UniqueFd command = OpenDaemonPipe(kovaha::kPathLsyncdFifoCmd, O_WRONLY);
  if (!command.valid()) return SYNC_ERR_CMD_PIPE;
  // A lost byte shows as no reply (-7) on the data pipe; the write result adds nothing.
  ssize_t written = ::write(command.get(), &cmd, 1);
  (void)written;
  return 0;
}

// Once the lock is taken it is in lockFd, also when a later step runs out of memory, so the
// caller's SystemSyncExit still releases it.
int SendCmd(char cmd, char *buf, unsigned int len, int &lockFd) {
  return kovaha::NoThrow(kOutOfMemory, [&] { return SendCmdUnguarded(cmd, buf, len, lockFd); });
}

static int SystemSyncInitUnguarded(char cmd, char *buf, unsigned int len, int &dataFd, int &count, int &lockFd) {
  int rc = SendCmd(cmd, buf, len, lockFd);
  if (rc != 0) return rc;
  rc = GetDataPipe(dataFd);
  if (rc != 0) return rc;
  rc = ReadLine(dataFd, buf, static_cast<int>(len > INT_MAX ? INT_MAX : len));
  if (rc != 0) return rc;
  long announced = ::strtol(buf, nullptr, 10);
  count = announced > INT_MAX ? INT_MAX : announced < INT_MIN ? INT_MIN : static_cast<int>(announced);
  return 0;
}

int SystemSyncInit(char cmd, char *buf, unsigned int len, int &dataFd, int &count, int &lockFd) {
  return kovaha::NoThrow(kOutOfMemory, [&] { return SystemSyncInitUnguarded(cmd, buf, len, dataFd, count, lockFd); });
}

static int SystemSyncExitUnguarded(int dataFd, int lockFd) {
  if (dataFd != -1) ::close(dataFd);
  if (lockFd == -1) return 0;
  // Removed while still locked: a client waiting on this file then sees it is gone
  // (see LockedFileIsCurrent) instead of taking a lock beside a new holder.
  int rc = ::unlink(SysPath(kovaha::kPathLsyncdClientLock)) == 0 ? 0 : -1;
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return rc;
}

int SystemSyncExit(int dataFd, int lockFd) {
  return kovaha::NoThrow(-1, [&] { return SystemSyncExitUnguarded(dataFd, lockFd); });
}

int ToBool(char *s) {
  return kovaha::NoThrow(0, [&] { return s != nullptr && ::strcmp(s, "true") == 0 ? 1 : 0; });
}

int HASystemSyncCheckConsistency() {
  return kovaha::NoThrow(kOutOfMemory, [] {
    char scratch[256] = {0};
    int lockFd = -1;
    int rc = SendCmd(SYNC_CMD_CHECK_CONSISTENCY, scratch, sizeof scratch, lockFd);
    SystemSyncExit(-1, lockFd);
    return rc;
  });
}
