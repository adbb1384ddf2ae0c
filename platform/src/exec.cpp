// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a program and waiting for it. The result is the run result of spawn.h: the
// exit status, 128 + the signal number, or -1 when the program could not be run or waited.
#include <errno.h>
#include <stdarg.h>

#include <vector>

#include "base/no_throw.h"
#include "kovacore.h"
#include "spawn.h"

using kovaha::NoThrow;

namespace {

int RunAndWait(const char *path, const char *const argv[]) {
  pid_t pid = kovacore::SpawnChild(path, argv, -1);
  if (pid < 0) return -1;
  return kovacore::RunResult(kovacore::WaitChild(pid));
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBExec(const char *path, const char *a1, const char *a2, const char *a3, const char *a4) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const char *argv[6] = {path};
  int argc = 1;
  for (const char *arg : {a1, a2, a3, a4}) {
    if (arg == nullptr) break;
    argv[argc++] = arg;
  }
  argv[argc] = nullptr;
  return RunAndWait(path, argv);
}

// flags is not examined: callers pass 1 and nothing depends on it.
KVLIB_EXPORT int KVLIBExecv(const char *path, const char *const argv[], int /*flags*/) {
  if (path == nullptr || argv == nullptr || argv[0] == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return RunAndWait(path, argv);
}

// flags is not examined: callers pass 0xBB and nothing depends on it.
KVLIB_EXPORT int KVLIBExecl(const char *path, int /*flags*/, const char *arg, ...) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list ap;
  va_start(ap, arg);
  int rc = NoThrow(-1, [&] {
    std::vector<const char *> argv = kovacore::ArgvFromVarargs(path, arg, ap);
    return RunAndWait(path, argv.data());
  });
  va_end(ap);
  return rc;
}

}  // extern "C"
