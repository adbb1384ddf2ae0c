// SPDX-License-Identifier: LGPL-2.1-or-later
#include "spawn.h"

#include <errno.h>
#include <sys/wait.h>

#include "base/clean_spawn.h"

// Starts a child through the base's clean spawn and reaps it by pid. The raw status from WaitChild
// can go to RunResult, which passes a failed wait on as -1.
extern char **environ;

namespace kovacore {

pid_t SpawnChild(const char *path, const char *const argv[], int stdoutFd) {
  return kovaha::SpawnCleanChild(path, argv, environ, stdoutFd < 0 ? kovaha::kChildStdoutNull : stdoutFd);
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
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<const char *> ArgvFromVarargs(const char *path, const char *first, va_list ap) {
  // Only pointers are stored, so the argument strings must outlive the vector.
  std::vector<const char *> argv{path};
  for (const char *arg = first; arg != nullptr; arg = va_arg(ap, const char *)) argv.push_back(arg);
  argv.push_back(nullptr);
  return argv;
}

}  // namespace kovacore
