// SPDX-License-Identifier: LGPL-2.1-or-later
#include "spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "base/scope_guard.h"

extern char **environ;

namespace kovacore {

using kovaha::ScopeGuard;

pid_t SpawnChild(const char *path, const char *const argv[], int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) {
    errno = err;
    return -1;
  }
  ScopeGuard destroyActions([&] { posix_spawn_file_actions_destroy(&actions); });
  err = posix_spawnattr_init(&attr);
  if (err != 0) {
    errno = err;
    return -1;
  }
  ScopeGuard destroyAttr([&] { posix_spawnattr_destroy(&attr); });

  sigset_t empty;
  sigset_t all;
  sigemptyset(&empty);
  sigfillset(&all);
  if (err == 0) err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (err == 0) {
    err = stdoutFd < 0 ? posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0)
                       : posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  }
  if (err == 0) err = posix_spawnattr_setsigmask(&attr, &empty);
  if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &all);
  if (err == 0) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (err == 0) {
    // posix_spawn does not change argv; its prototype predates const.
    err = posix_spawn(&pid, path, &actions, &attr, const_cast<char *const *>(argv), environ);
  }
  if (err != 0) {
    errno = err;
    return -1;
  }
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int RunResult(int status) {
  if (status < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<const char *> ArgvFromVarargs(const char *path, const char *first, va_list ap) {
  std::vector<const char *> argv{path};
  for (const char *arg = first; arg != nullptr; arg = va_arg(ap, const char *)) argv.push_back(arg);
  argv.push_back(nullptr);
  return argv;
}

}  // namespace kovacore
