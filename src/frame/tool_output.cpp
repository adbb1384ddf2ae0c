// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_output.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>

#include "base/unique_file.h"
#include "frame/halog.h"
#include "kovacore.h"

static constexpr char kLogUnit[] = "ha";

namespace kovaha {
namespace {

int BoundSeconds(const char *tool) {
  for (const ToolBound &bound : kToolBounds)
    if (strcmp(bound.tool, tool) == 0) return bound.seconds;
  return kToolBounds[0].seconds;  // every tool read from is listed; none waits for ever
}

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
  UniqueFile children(fopen("/proc/thread-self/children", "re"));
  long pid = 0;
  while (children && fscanf(children.get(), "%ld", &pid) == 1) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *dir = opendir(fds.c_str());
    if (dir == nullptr) continue;
    bool found = false;
    for (struct dirent *entry; !found && (entry = readdir(dir)) != nullptr;) {
      char target[64] = {0};
      const std::string link = fds + "/" + entry->d_name;
      found = readlink(link.c_str(), target, sizeof target - 1) > 0 && wanted == target;
    }
    closedir(dir);
    if (found) return static_cast<pid_t>(pid);
  }
  return -1;
}

// Splits a tool's output into lines. It takes the output a block at a time and finds each
// line end with memchr, where a byte-at-a-time read would cost more than the rest of
// reading a short report.
class CappedLineReader {
 public:
  CappedLineReader(FILE *pipe, long long deadlineMs) : fd_(fileno(pipe)), deadlineMs_(deadlineMs) {}

  // The next line into line, its newline kept and at most kToolLineMax bytes in all: the
  // rest of a longer line is read and dropped, so one runaway line costs no more memory
  // than that. false at the end of the output.
  bool Next(std::string *line) {
    line->clear();
    if (handed_ >= kToolOutputMax) return false;
    for (;;) {
      if (next_ == end_ && !Fill()) return !line->empty();
      const char *start = block_ + next_;
      const size_t available = end_ - next_;
      const char *newline = static_cast<const char *>(memchr(start, '\n', available));
      const size_t text = newline != nullptr ? static_cast<size_t>(newline - start) : available;
      line->append(start, std::min(text, kToolLineMax - 1 - line->size()));
      next_ += newline != nullptr ? text + 1 : text;
      if (newline != nullptr) {
        line->push_back('\n');
        handed_ += line->size();
        return true;
      }
    }
  }

  // True once the output went past kToolOutputMax and was cut there.
  bool Cut() const { return handed_ >= kToolOutputMax; }
  // True once the tool's bound passed before its output ended.
  bool TimedOut() const { return timedOut_; }
  bool Failed() const { return failed_; }

  // Reads what is left until the bound, so that the tool is not killed by a closed pipe
  // while it writes.
  void Drain() {
    while (Fill()) {
    }
  }

 private:
  // Reads what the tool has written by now, waiting for it until the deadline: a read of
  // the stream itself would wait for a whole block or the end however long it takes.
  bool Fill() {
    next_ = 0;
    end_ = 0;
    for (;;) {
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
      if (n <= 0) return false;
      end_ = static_cast<size_t>(n);
      return true;
    }
  }

  int fd_;
  long long deadlineMs_;
  bool timedOut_ = false;
  bool failed_ = false;
  char block_[4096];
  size_t next_ = 0;
  size_t end_ = 0;
  size_t handed_ = 0;
};

}  // namespace

ToolOutcome ReadToolOutput(FILE *pipe, const char *tool, const std::function<bool(char *line)> &onLine) {
  const int seconds = BoundSeconds(tool);
  bool complete = true;
  bool timedOut = false;
  try {
    CappedLineReader reader(pipe, MonotonicMs() + seconds * 1000LL);
    std::string line;
    line.reserve(256);
    while (reader.Next(&line)) {
      if (!onLine(line.data())) break;
    }
    if (reader.Cut()) complete = false;
    // Also after the caller stopped early: a tool that stays on without writing would
    // never see the closed pipe, and the reaping would wait for it for ever.
    reader.Drain();
    timedOut = reader.TimedOut();
    if (reader.Failed() || timedOut) complete = false;
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  if (timedOut) {
    const pid_t writer = WriterOf(fileno(pipe));
    if (writer > 0) kill(writer, SIGKILL);
    HA_LOG_ERR("%s still running after %d s, killed (pid %d)", SysPath(tool).c_str(), seconds,
               static_cast<int>(writer));
  }
  return {KVLIBPclose(pipe), complete};
}

}  // namespace kovaha
