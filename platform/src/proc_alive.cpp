// SPDX-License-Identifier: LGPL-2.1-or-later
// Process liveness by pid file: the first line holds the pid in decimal.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

// The start of the file's first line (its newline kept, at most kLineMax bytes) into line;
// false when the file cannot be read or is empty. One read of a descriptor: the callers ask
// this several times per query, and a stream's buffer would cost more than the pid.
bool ReadFirstLine(const char *path, char (&line)[kLineMax + 1]) {
  kovaha::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  ssize_t n;
  do {
    n = read(fd.get(), line, kLineMax);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  line[n] = '\0';
  char *newline = static_cast<char *>(memchr(line, '\n', static_cast<size_t>(n)));
  if (newline != nullptr) newline[1] = '\0';
  return true;
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBProcAliveByPidFile(const char *pidfile) {
  if (pidfile == nullptr) return 0;
  char line[kLineMax + 1];
  if (!ReadFirstLine(pidfile, line)) return 0;
  pid_t pid = PidOfLine(line);
  if (pid <= 0) return 0;
  // EPERM: the process exists but belongs to someone we may not signal.
  return kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}

}  // extern "C"
