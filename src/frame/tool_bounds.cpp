// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_bounds.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/scope_guard.h"
#include "base/unique_fd.h"
#include "base/unique_file.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "ha";

namespace kovaha {
namespace {

// A handle on a process that stays its own after the process is reaped and its pid given
// again. Called by number: the C library's header of Debian 12 declares it for C only.
int PidHandle(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

void KillByHandle(int handle) { syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0); }

std::vector<pid_t> ThreadsOf(pid_t process) {
  std::vector<pid_t> threads;
  DIR *dir = opendir(("/proc/" + std::to_string(process) + "/task").c_str());
  if (dir == nullptr) return threads;
  const ScopeGuard close_dir([dir] { closedir(dir); });
  for (struct dirent *entry; (entry = readdir(dir)) != nullptr;)
    if (entry->d_name[0] != '.') threads.push_back(static_cast<pid_t>(atol(entry->d_name)));
  return threads;
}

pid_t ParentOf(pid_t pid) {
  UniqueFile status(fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re"));
  char line[256];
  long parent = -1;
  while (status && fgets(line, sizeof line, status.get()) != nullptr)
    if (sscanf(line, "PPid: %ld", &parent) == 1) break;
  return static_cast<pid_t>(parent);
}

// Adds to tree a handle of each process that pid (held in tree already) started, and of
// theirs. A handle is taken first and the parent checked after: a pid read from a list may
// have ended and been given to another process by then, which then is not pid's child.
void AddDescendants(pid_t pid, std::vector<UniqueFd> *tree) {
  for (pid_t thread : ThreadsOf(pid)) {
    for (pid_t child : ChildrenOfThread(pid, thread)) {
      UniqueFd handle(PidHandle(child));
      if (!handle.valid() || ParentOf(child) != pid) continue;
      tree->push_back(std::move(handle));
      AddDescendants(child, tree);
    }
  }
}

}  // namespace

std::vector<pid_t> ChildrenOfThread(pid_t process, pid_t thread) {
  std::vector<pid_t> children;
  UniqueFile list(
      fopen(("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/children").c_str(), "re"));
  for (long pid = 0; list && fscanf(list.get(), "%ld", &pid) == 1;) children.push_back(static_cast<pid_t>(pid));
  return children;
}

int ToolBoundSeconds(const char *tool) {
  for (const ToolBound &bound : kToolBounds)
    if (strcmp(bound.tool, tool) == 0) return bound.seconds;
  return kToolBounds[0].seconds;  // every tool the library runs is listed; none runs for ever
}

void KillToolPastItsBound(const char *tool, pid_t tid, pid_t pid) {
  // A handle on the tool before anything else, then a look that it still is the thread's
  // child: a child not yet reaped keeps its pid, so the handle is the tool's. Its runner
  // may reap it any moment on another thread; the handle stays the tool's.
  std::vector<UniqueFd> tree;
  UniqueFd tool_handle(PidHandle(pid));
  bool listed = false;
  for (pid_t child : ChildrenOfThread(getpid(), tid)) listed = listed || child == pid;
  if (!tool_handle.valid() || !listed) {
    if (!listed) return;  // it ended by itself
    HA_LOG_ERR("%s still running after %d s, cannot be killed (pid %d): %s", SysPath(tool).c_str(),
               ToolBoundSeconds(tool), static_cast<int>(pid), strerror(errno));
    return;
  }
  tree.push_back(std::move(tool_handle));
  // What the tool started goes with it, or a child holding its output or its lock would
  // live on; taken while the tool lives, as its own children are reparented once it dies.
  AddDescendants(pid, &tree);
  for (const UniqueFd &process : tree) KillByHandle(process.get());
  HA_LOG_ERR("%s still running after %d s, killed (pid %d)", SysPath(tool).c_str(), ToolBoundSeconds(tool),
             static_cast<int>(pid));
}

}  // namespace kovaha
