// SPDX-License-Identifier: LGPL-2.1-or-later
#include "harness/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/unique_fd.h"

// Starts other processes for tests and turns the way they end into values a test can compare.
// RunCommand spawns a program and collects its output through a pipe. ChildProcess forks the test
// itself and steps the copy with one-byte messages over two pipes, where end of file means that
// the other side has gone.
extern char **environ;

namespace kovaha::test {
namespace {

// Folds both kinds of end into one number, as a shell does: exit status 3 gives 3, death by
// SIGKILL (9) gives 128 + 9 = 137.
int WaitResult(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

pid_t WaitNoEintr(pid_t pid, int *status) {
  pid_t r;
  while ((r = waitpid(pid, status, 0)) < 0 && errno == EINTR) {
  }
  return r;
}

// Both ends of a new close-on-exec pipe: [0] reads, [1] writes.
bool MakePipe(UniqueFd (&ends)[2]) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  ends[0].reset(fds[0]);
  ends[1].reset(fds[1]);
  return true;
}

}  // namespace

bool PretendToBeProgram(const char *prefix) {
  // The kernel shows the whole argument area, argv[0] and the arguments after it, so the
  // prefix may run on over argv[0]'s end: a build folder with a short path must not fail.
  const size_t length = strlen(prefix);
  size_t area = 0;
  if (FILE *f = fopen("/proc/self/cmdline", "re")) {
    while (fgetc(f) != EOF) ++area;
    fclose(f);
  }
  // Strictly more than length, because the terminating NUL is copied too: a 10-character prefix
  // needs 11 bytes. An unreadable cmdline leaves area at 0 and ends here.
  if (area <= length) return false;
  memcpy(program_invocation_name, prefix, length + 1);
  return true;
}

bool InCi() {
  const char *ci = getenv("CI");
  return ci != nullptr && strcmp(ci, "true") == 0;
}

pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    return -1;
  }
  int status;
  // Until it is reaped, the child stays a zombie and its pid still counts as existing.
  WaitNoEintr(pid, &status);
  return pid;
}

bool IsOpenFd(int fd) { return fcntl(fd, F_GETFD) != -1; }

CommandResult RunCommand(const std::vector<std::string> &argv, const std::string &program,
                         const std::optional<std::vector<std::string>> &env, ChildStderr child_stderr) {
  CommandResult result;
  if (argv.empty()) {
    ADD_FAILURE() << "RunCommand without a program";
    return result;
  }
  UniqueFd out[2];
  if (!MakePipe(out)) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The duplicate at 1 lacks the close-on-exec flag, so it survives into the program while the
  // original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, out[1].get(), 1);
  if (child_stderr == ChildStderr::kDiscard) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char *> args, envs;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  // An env holding an empty list gives the program no variables at all; only nullopt falls back to
  // environ.
  if (env) {
    for (const std::string &e : *env) envs.push_back(const_cast<char *>(e.c_str()));
    envs.push_back(nullptr);
  }
  const std::string &path = program.empty() ? argv[0] : program;
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), env ? envs.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read loop, or end of file would never come.
  out[1].reset();
  if (rc != 0) {
    ADD_FAILURE() << "spawn " << path << ": " << strerror(rc);
    return result;
  }
  char buf[4096];
  ssize_t n;
  // Drained before the wait: a program that fills the pipe blocks until someone reads, so waiting
  // first could hang both.
  while ((n = read(out[0].get(), buf, sizeof buf)) != 0) {
    if (n > 0)
      result.output.append(buf, n);
    else if (errno != EINTR)
      break;
  }
  int status = 0;
  WaitNoEintr(pid, &status);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

void ChildProcess::Control::Ready() {
  char c = 'r';
  if (write(ready_fd_.get(), &c, 1) != 1) _exit(124);  // the parent is gone
}

bool ChildProcess::Control::WaitGo() {
  char c;
  ssize_t n;
  while ((n = read(go_fd_.get(), &c, 1)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

ChildProcess::ChildProcess(const std::function<int(Control &)> &body) {
  UniqueFd ready[2], go[2];
  if (!MakePipe(ready) || !MakePipe(go)) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return;
  }
  fflush(nullptr);  // so buffered output is not written twice
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    return;
  }
  if (pid_ == 0) {
    ready[0].reset();
    // Were the child to keep this write end, its own WaitGo() could never see the parent go.
    go[1].reset();
    Control control;
    control.ready_fd_ = std::move(ready[1]);
    control.go_fd_ = std::move(go[0]);
    int rc = 125;
    try {
      rc = body(control);
    } catch (...) {
    }
    fflush(nullptr);
    _exit(rc);  // no exit handlers: they belong to the test process
  }
  ready_fd_ = std::move(ready[0]);
  go_fd_ = std::move(go[1]);
}

ChildProcess::~ChildProcess() {
  // After a failed fork pid_ is -1, and kill(-1) would signal every process it may; once reaped,
  // the number may belong to another process.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int status;
    WaitNoEintr(pid_, &status);
  }
}

bool ChildProcess::WaitReady() {
  char c;
  ssize_t n;
  while ((n = read(ready_fd_.get(), &c, 1)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

void ChildProcess::Go() {
  char c = 'g';
  if (write(go_fd_.get(), &c, 1) != 1) ADD_FAILURE() << "child " << pid_ << " is gone";
}

int ChildProcess::Wait() {
  // Reaps once and keeps the answer, so later calls return the same; it stays -1 if fork failed.
  if (!reaped_ && pid_ > 0) {
    int status = 0;
    if (WaitNoEintr(pid_, &status) == pid_) result_ = WaitResult(status);
    reaped_ = true;
  }
  return result_;
}

}  // namespace kovaha::test
