// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_watch.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "base/fixed_paths.h"
#include "base/scope_guard.h"
#include "frame/halog.h"
#include "frame/tool_bounds.h"

static constexpr char kLogUnit[] = "ha";

namespace kovaha {

ToolWatch::ToolWatch(const char *tool)
    : tool_(tool),
      tid_(gettid()),
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(ToolBoundSeconds(tool))) {
  // The watch takes none of the caller's signals: they stay for the caller's own threads.
  sigset_t all, callers;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &callers);
  ScopeGuard restore([&] { pthread_sigmask(SIG_SETMASK, &callers, nullptr); });
  try {
    before_ = ChildrenOfThread(getpid(), tid_);
    thread_ = std::thread([this] { Watch(); });
  } catch (const std::system_error &error) {
    HA_LOG_ERR("Failed to watch %s: %s", SysPath(tool).c_str(), error.what());
    errno = error.code().value();
  } catch (const std::bad_alloc &) {
    // No line: it would want memory too. The runner's caller reports the failed run.
    errno = ENOMEM;
  }
}

ToolWatch::~ToolWatch() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_one();
  thread_.join();
}

void ToolWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (done_changed_.wait_until(lock, deadline_, [this] { return done_; })) return;
  for (pid_t pid : ChildrenOfThread(getpid(), tid_))
    if (std::find(before_.begin(), before_.end(), pid) == before_.end()) KillToolPastItsBound(tool_, tid_, pid);
}

}  // namespace kovaha
