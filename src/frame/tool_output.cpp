// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_output.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "base/scope_guard.h"
#include "frame/halog.h"
#include "kovacore.h"

static constexpr char kLogUnit[] = "ha";

namespace kovaha {
namespace {

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The child of this thread whose descriptors hold the write end of the pipe read through
// fd (the platform's stream keeps the pid to itself); -1 when none does. The child is not
// reaped before KVLIBPclose, so its pid cannot have been given to another process.
pid_t WriterOf(int fd) {
  struct stat pipe;
  if (fstat(fd, &pipe) != 0) return -1;
  const std::string wanted = "pipe:[" + std::to_string(pipe.st_ino) + "]";
  for (pid_t pid : ChildrenOfThread(getpid(), gettid())) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(fds.c_str());
    if (dir == nullptr) continue;
    const ScopeGuard close_dir([dir] { closedir(dir); });
    for (struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
      char target[64] = {0};
      const std::string link = fds + "/" + entry->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && wanted == target) return pid;
    }
  }
  return -1;
}

}  // namespace

namespace tool_output {

LineReader::LineReader(FILE *pipe, const char *tool)
    : fd_(fileno(pipe)), deadlineMs_(MonotonicMs() + ToolBoundSeconds(tool) * 1000LL) {}

bool LineReader::Next(std::string_view *line) {
  joined_.clear();
  if (handed_ >= kToolOutputMax) return false;
  for (;;) {
    if (next_ == end_ && !Fill()) {
      *line = joined_;
      return !joined_.empty();
    }
    const char *start = block_ + next_;
    const size_t available = end_ - next_;
    const char *newline = static_cast<const char *>(memchr(start, '\n', available));
    const size_t text = newline != nullptr ? static_cast<size_t>(newline - start) : available;
    next_ += newline != nullptr ? text + 1 : text;
    if (newline != nullptr && joined_.empty()) {
      *line = std::string_view(start, text + 1);
      handed_ += line->size();
      return true;
    }
    joined_.append(start, std::min(text, kToolLineMax - 1 - joined_.size()));
    if (newline != nullptr) {
      joined_.push_back('\n');
      handed_ += joined_.size();
      *line = joined_;
      return true;
    }
  }
}

void LineReader::Drain() {
  while (Fill()) {
  }
}

// Reads what the tool has written by now, waiting for it until the deadline: a read of
// the stream itself would wait for a whole block or the end however long it takes.
bool LineReader::Fill() {
  next_ = 0;
  end_ = 0;
  // A pipe that ended stays ended: asking it again would only cost a read returning 0.
  while (!ended_) {
    const long long left = deadlineMs_ - MonotonicMs();
    if (left <= 0) {
      timedOut_ = true;
      return false;
    }
    struct pollfd ready = {fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min(left, 1000LL)));
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    const ssize_t n = polled < 0 ? -1 : read(fd_, block_, sizeof block_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    end_ = static_cast<size_t>(n);
    return true;
  }
  return false;
}

ToolOutcome Finish(FILE *pipe, const char *tool, bool complete, bool timedOut) {
  if (timedOut) {
    const pid_t writer = WriterOf(fileno(pipe));
    if (writer > 0)
      KillToolPastItsBound(tool, gettid(), writer);
    else
      HA_LOG_ERR("%s still running after %d s, but no process of it is left to kill", SysPath(tool).c_str(),
                 ToolBoundSeconds(tool));
  }
  return {KVLIBPclose(pipe), complete};
}

}  // namespace tool_output

ToolOutcome ReadToolOutput(FILE *pipe, const char *tool, const std::function<bool(char *line)> &onLine) {
  std::string copy;
  copy.reserve(256);
  return ReadToolLines(pipe, tool, [&](std::string_view line) {
    copy.assign(line.data(), line.size());
    return onLine(copy.data());
  });
}

}  // namespace kovaha
