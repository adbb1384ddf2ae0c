// SPDX-License-Identifier: LGPL-2.1-or-later
// Long waits: the call in a child process, its progress from a thread of the tool.
#include "run/long_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/unique_fd.h"
#include "kovacore.h"
#include "kovaha_state.h"
#include "run/captured_output.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

constexpr std::chrono::seconds kRedrawEvery{2};
constexpr std::chrono::seconds kProbeEvery{10};
constexpr int kStopGraceSeconds = 2;

// What the child sends back: the call's result and the library's last-error record.
struct ChildReport {
  int result;
  int errCode;
  int errLine;
  char errFile[64];
};

// The child's process group while a call runs, for the signal handler.
volatile sig_atomic_t gChildGroup = 0;

// An operator's Ctrl-C or a service manager's TERM ends the call too: the child runs in a
// group of its own and would go on alone.
void StopChildAndDie(int sig) {
  if (gChildGroup > 0) kill(-gChildGroup, SIGTERM);
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string Bound(const Invocation &inv) {
  const char *bound = inv.verb.wait != nullptr ? inv.verb.wait : "a few seconds";
  if (inv.Has("full") && inv.verb.fullWait != nullptr) bound = inv.verb.fullWait;
  std::string text = std::string("at most ") + bound;
  const auto timeout = inv.options.find("timeout");
  if (timeout != inv.options.end()) text += ", --timeout " + timeout->second + " s";
  return text;
}

// The progress of one wait.
class Progress {
 public:
  Progress(const Invocation &inv, const std::string &what, const WaitProbe &probe)
      : line_(std::string("kovahactl: ") + inv.verb.name + ": " + what + ", "),
        bound_(Bound(inv)),
        probe_(probe),
        tty_(isatty(fileno(Err())) == 1),
        start_(std::chrono::steady_clock::now()) {
    if (!tty_) {
      // A log or a pipe gets lines that do not depend on how long the wait takes.
      std::fprintf(Err(), "%s%s...\n", line_.c_str(), bound_.c_str());
      std::fflush(Err());
    } else {
      Redraw();
    }
    ticker_ = std::thread([this] { Tick(); });
  }

  ~Progress() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    ticker_.join();
    if (tty_) {
      std::fputs("\r\033[K", Err());  // the line goes; what follows starts on a clean one
      std::fflush(Err());
    }
  }

  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

 private:
  void Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto lastProbe = std::chrono::steady_clock::now();
    while (!wake_.wait_for(lock, kRedrawEvery, [this] { return done_; })) {
      if (probe_ && std::chrono::steady_clock::now() - lastProbe >= kProbeEvery) {
        lastProbe = std::chrono::steady_clock::now();
        const std::string now = probe_();
        if (now != now_ && !tty_ && !now.empty()) std::fprintf(Err(), "%snow: %s\n", line_.c_str(), now.c_str());
        now_ = now;
      }
      if (tty_) Redraw();
    }
  }

  void Redraw() {
    const long elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(Err(), "\r\033[K%s%ld:%02ld elapsed (%s%s%s)", line_.c_str(), elapsed / 60, elapsed % 60,
                 bound_.c_str(), now_.empty() ? "" : "; now: ", now_.c_str());
    std::fflush(Err());
  }

  const std::string line_;
  const std::string bound_;
  const WaitProbe probe_;
  const bool tty_;
  const std::chrono::steady_clock::time_point start_;
  std::string now_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread ticker_;
};

// Reads the child's report, waiting at most timeoutMs (-1: without limit). False on timeout.
bool ReadReport(int fd, int timeoutMs, ChildReport *report) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  auto *bytes = reinterpret_cast<char *>(report);
  while (got < sizeof *report) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = static_cast<int>(left.count());
    }
    pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    const ssize_t n = read(fd, bytes + got, sizeof *report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child died without a report
    got += static_cast<size_t>(n);
  }
  if (got < sizeof *report) *report = {-1, 0, 0, ""};
  return true;
}

void StopGroup(pid_t child) {
  kill(-child, SIGTERM);
  for (int i = 0; i < kStopGraceSeconds * 10; ++i) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    usleep(100 * 1000);
  }
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

std::string PacemakerProbe() { return PcmkIsRunning() == 1 ? "" : "Pacemaker is not running on this node"; }

bool WaitFor(const Invocation &inv, const std::string &what, const std::function<int()> &call, int *result,
             const WaitProbe &probe) {
  long timeout = -1;
  if (inv.Has("timeout")) NumberOption(inv, "timeout", -1, &timeout);  // checked by the verb's parse
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Progress progress(inv, what, probe);
    *result = call();
    return true;
  }
  kovaha::UniqueFd reading(fds[0]);
  kovaha::UniqueFd writing(fds[1]);
  std::fflush(stdout);
  std::fflush(Err());
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    reading.reset();
    ChildReport report = {call(), KVLIBErrGet(), KVLIBErrorGetLine(), ""};
    std::snprintf(report.errFile, sizeof report.errFile, "%s", KVLIBErrorGetFile());
    ssize_t unused = write(writing.get(), &report, sizeof report);
    (void)unused;
    _exit(0);
  }
  writing.reset();
  if (child < 0) {
    Progress progress(inv, what, probe);
    *result = call();
    return true;
  }
  setpgid(child, child);  // also here: the group must exist before a signal is sent to it
  gChildGroup = child;
  struct sigaction stop = {}, oldInt = {}, oldTerm = {}, oldHup = {};
  stop.sa_handler = StopChildAndDie;
  sigaction(SIGINT, &stop, &oldInt);
  sigaction(SIGTERM, &stop, &oldTerm);
  sigaction(SIGHUP, &stop, &oldHup);
  ChildReport report = {};
  bool finished;
  {
    Progress progress(inv, what, probe);
    finished = ReadReport(reading.get(), timeout >= 0 ? static_cast<int>(timeout * 1000) : -1, &report);
    if (finished) {
      waitpid(child, nullptr, 0);
    } else {
      StopGroup(child);
    }
  }
  gChildGroup = 0;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  reading.reset();
  if (!finished)
    return FailedFor(inv, Reason::kTimeout,
                     "gave up after %ld seconds (--timeout) %s; the call was stopped, and what it "
                     "changed so far stands",
                     timeout, what.c_str()) == kExitOk;
  if (report.errCode != 0) KVLIBErrSetEx(report.errCode, report.errFile, report.errLine);
  *result = report.result;
  return true;
}

}  // namespace kovahactl
