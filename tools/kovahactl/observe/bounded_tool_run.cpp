// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/bounded_tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/clean_spawn.h"
#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "observe/monotonic_seconds.h"

extern char **environ;

namespace kovahactl {
namespace {

// Reads the pipe until it ends or the deadline passes; false at the deadline.
bool ReadUntil(int fd, double deadline, ToolRunResult *result) {
  char buf[16384];
  for (;;) {
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) return false;
    pollfd pfd = {fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    // What comes past the bound is read and dropped, so the tool is not stopped on a full
    // pipe, and the output counts as incomplete.
    const std::size_t room = kToolRunOutputMax - result->output.size();
    result->output.append(buf, static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room);
    if (static_cast<std::size_t>(n) > room) result->complete = false;
  }
}

}  // namespace

ToolRunResult RunToolBounded(const char *fixedPath, const std::vector<std::string> &args, int seconds) {
  ToolRunResult result;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return result;
  kovaha::UniqueFd readEnd(ends[0]);
  kovaha::UniqueFd writeEnd(ends[1]);
  const kovaha::SysPath path(fixedPath);
  std::vector<const char *> argv = {fixedPath};
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = kovaha::SpawnCleanChild(path, argv.data(), environ, writeEnd.get());
  if (pid < 0) return result;
  result.started = true;
  writeEnd.reset();
  result.complete = true;
  const double deadline = MonotonicSeconds() + seconds;
  bool ended = ReadUntil(readEnd.get(), deadline, &result);
  readEnd.reset();  // a tool still writing gets EPIPE
  // A tool may close its output and still run: it is waited for up to the same deadline.
  int status = 0;
  pid_t reaped = 0;
  while (ended && (reaped = waitpid(pid, &status, WNOHANG)) == 0) {
    if (MonotonicSeconds() >= deadline) {
      ended = false;
      break;
    }
    usleep(2000);
  }
  if (reaped != pid) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.exited = ended && WIFEXITED(status);
  result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
  result.complete = result.complete && result.exited;
  return result;
}

}  // namespace kovahactl
