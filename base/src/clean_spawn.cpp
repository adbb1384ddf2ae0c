// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/clean_spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include "base/scope_guard.h"

namespace kovaha {

// Gathers the child's descriptor and signal set-up in two posix_spawn objects, then starts it;
// each step runs only while err is 0, so the first failure is the one reported through errno.
pid_t SpawnCleanChild(const char *path, const char *const argv[], const char *const envp[], int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) {
    errno = err;
    return -1;
  }
  // Registered only once init has succeeded, so the later returns destroy an initialised object.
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
  err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // kChildStdoutInherited (-2) matches neither branch, so descriptor 1 stays as the caller has it.
  if (err == 0 && stdoutFd == kChildStdoutNull)
    err = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else if (err == 0 && stdoutFd >= 0)
    err = posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (err == 0) err = posix_spawnattr_setsigmask(&attr, &empty);
  if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags posix_spawn ignores the mask and default set stored above.
  if (err == 0) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (err == 0) {
    // posix_spawn changes neither vector; its prototype predates const.
    err = posix_spawn(&pid, path, &actions, &attr, const_cast<char *const *>(argv), const_cast<char *const *>(envp));
  }
  // These calls return their error instead of setting errno.
  if (err != 0) {
    errno = err;
    return -1;
  }
  return pid;
}

}  // namespace kovaha
