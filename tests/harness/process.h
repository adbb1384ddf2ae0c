// SPDX-License-Identifier: LGPL-2.1-or-later
// Processes for tests: running a program to check a result, a forked helper child that a
// test steps through, and the root requirement.
#ifndef KOVAHA_TESTS_HARNESS_PROCESS_H
#define KOVAHA_TESTS_HARNESS_PROCESS_H

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace kovaha::test {

// Result of RunCommand.
struct CommandResult {
  int exit_code = -1;   // exit status, or -1 when it did not exit normally
  int term_signal = 0;  // signal that ended it, or 0
  std::string output;   // all of its standard output
};

// Where RunCommand sends the child's standard error: the test's own, or nowhere.
enum class ChildStderr { kInherit, kDiscard };

// Runs program (default: argv[0]; an absolute path) with argv, /dev/null as input and the
// test's environment (or exactly env when given), and waits. For the test's own checks,
// e.g. RunCommand({"/usr/sbin/cibadmin", "--query"}), or to run a sandboxed tool as the
// library does: RunCommand({"/usr/bin/crm_mon", "-1"}, Path("/usr/bin/crm_mon")). Its
// standard error goes to the test's unless child_stderr discards it.
CommandResult RunCommand(const std::vector<std::string> &argv, const std::string &program = "",
                         const std::optional<std::vector<std::string>> &env = std::nullopt,
                         ChildStderr child_stderr = ChildStderr::kInherit);

// A forked child running body; what body returns is its exit status (an escaping exception
// gives 125). Gtest assertions in the child do not reach the parent: return a status instead.
// The destructor kills (SIGKILL) and reaps a child that is still there. What the child logs
// or sleeps is captured in the child's own copy of the records, not in the test's.
//
//   ChildProcess child([](ChildProcess::Control &c) {
//     HAFileLock(...);        // something that must happen in another process
//     c.Ready();              // the parent's WaitReady() returns true
//     c.WaitGo();             // until the parent calls Go()
//     return 0;
//   });
//   ASSERT_TRUE(child.WaitReady());
//   ... the parent checks what it sees while the child holds its state ...
//   child.Go();
//   EXPECT_EQ(0, child.Wait());
class ChildProcess {
 public:
  // The child's end of the two pipes.
  class Control {
   public:
    void Ready();   // tells the parent the child is ready
    bool WaitGo();  // blocks until the parent calls Go() (true) or is gone (false)

   private:
    friend class ChildProcess;
    UniqueFd ready_fd_;
    UniqueFd go_fd_;
  };

  explicit ChildProcess(const std::function<int(Control &)> &body);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  pid_t pid() const { return pid_; }
  // True once the child called Ready(); false when it ended (or closed the pipe) before.
  bool WaitReady();
  // Lets the child's WaitGo() return true.
  void Go();
  // Waits for the end: its exit status, or 128 + signal when a signal ended it.
  int Wait();

 private:
  pid_t pid_ = -1;
  UniqueFd ready_fd_;  // parent reads
  UniqueFd go_fd_;     // parent writes
  bool reaped_ = false;
  int result_ = -1;
};

// Makes this process's command line (as /proc/<pid>/cmdline shows it) begin with prefix, by
// writing over the start of its argument area; for a ChildProcess that must look like a
// storage web-API process to the priority bracket. False when the area is too short.
bool PretendToBeProgram(const char *prefix);

// True when the environment says we run in CI (CI=true): missing real components then fail.
bool InCi();

// A pid that no process has: that of a child which has already ended and been reaped. For
// pid files that must name a process that is gone (the kernel reuses pids only after
// wrapping around).
pid_t GonePid();

// True when fd is an open descriptor of this process, e.g. to prove one was closed.
bool IsOpenFd(int fd);

}  // namespace kovaha::test

// Skips the test (with the reason) unless it runs as root. CI runs as root, so this is never
// a failure.
#define KOVAHA_REQUIRE_ROOT()                                   \
  do {                                                          \
    if (geteuid() != 0) GTEST_SKIP() << "needs to run as root"; \
  } while (0)

#endif
