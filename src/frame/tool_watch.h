// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a tool through a runner that waits for it (the platform's KVLIBExec, KVLIBExecv,
// KVLIBExecl, or a spawn and a waitpid), within the tool's bound.
#ifndef KOVAHA_FRAME_TOOL_WATCH_H
#define KOVAHA_FRAME_TOOL_WATCH_H

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kovaha {

// Stands by, on a thread of its own, while the thread that made it runs tool: a tool still
// running at its bound (kToolBounds) is killed with what it started, and logged, so that
// the runner's wait ends with the tool's death and the run counts as failed. The tool is
// the child that the thread made after the watch began.
class ToolWatch {
 public:
  explicit ToolWatch(const char *tool);
  ~ToolWatch();
  ToolWatch(const ToolWatch &) = delete;
  ToolWatch &operator=(const ToolWatch &) = delete;

  // false when no thread or no memory could be had for the watch (errno set; a missing
  // thread logged): the tool must not be run then, as nothing would end it.
  bool watching() const { return thread_.joinable(); }

 private:
  void Watch();

  const char *tool_;
  pid_t tid_;
  std::vector<pid_t> before_;
  std::chrono::steady_clock::time_point deadline_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

// Runs run (a call of a runner that starts tool and waits for it) under a ToolWatch: its
// result, or -1 when the tool could not be watched and so was not run.
template <typename Run>
int RunToolWithinBound(const char *tool, Run run) {
  ToolWatch watch(tool);
  if (!watch.watching()) return -1;
  return run();
}

}  // namespace kovaha

#endif
