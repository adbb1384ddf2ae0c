// SPDX-License-Identifier: LGPL-2.1-or-later
// Process liveness by pid file: the first line holds the pid in decimal.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/first_line.h"
#include "base/unique_fd.h"
#include "kovacore.h"

namespace {

// The most of the first line that is looked at: far more than any pid takes.
constexpr size_t kLineMax = 63;

// The pid of the first line, or 0 when the line is not a positive decimal pid.
pid_t PidOfLine(const char *line) {
  while (*line == ' ' || *line == '\t') ++line;
  if (!isdigit(static_cast<unsigned char>(*line))) return 0;
  errno = 0;
  char *end = nullptr;
  long pid = strtol(line, &end, 10);
  if (errno != 0 || pid <= 0 || static_cast<pid_t>(pid) != pid) return 0;
  while (isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0' ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBProcAliveByPidFile(const char *pidfile) {
  if (pidfile == nullptr) return 0;
  // Read straight from a descriptor: the callers ask this several times per query.
  kovaha::UniqueFd fd(open(pidfile, O_RDONLY | O_CLOEXEC));
  char line[kLineMax + 1];
  if (!fd.valid() || kovaha::ReadFirstLine(fd.get(), line, sizeof line) <= 0) return 0;
  pid_t pid = PidOfLine(line);
  if (pid <= 0) return 0;
  // EPERM: the process exists but belongs to someone we may not signal.
  return kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}

}  // extern "C"
