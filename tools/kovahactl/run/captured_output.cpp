// SPDX-License-Identifier: LGPL-2.1-or-later
// The capture of the cluster tools' standard error and the record of the library's syslog
// lines (see captured_output.h).
//
// The library logs through syslog(3); an executable's definition of the entry points wins
// over libc's for the shared libraries it loads (the executable exports what they use), so
// the definitions here see every line, record it and hand it to libc's own. Fortification
// would turn these definitions into inline wrappers; this file is built without it.
#undef _FORTIFY_SOURCE
#include "run/captured_output.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace kovahactl {
namespace {

constexpr size_t kMaxRecord = 64 * 1024;

int gErrFd = -1;  // the original standard error, close-on-exec
FILE *gErr = nullptr;
kovaha::UniqueFd gToolOutput;  // the capture file while descriptor 2 points at it
int gLibraryLog = -1;

int NewRecord(const char *name) { return memfd_create(name, MFD_CLOEXEC); }

// The record's lines, at most kMaxRecord bytes of it.
std::vector<std::string> Lines(int fd) {
  std::vector<std::string> lines;
  if (fd < 0) return lines;
  std::string text(kMaxRecord, '\0');
  const ssize_t n = pread(fd, &text[0], kMaxRecord, 0);
  if (n <= 0) return lines;
  text.resize(static_cast<size_t>(n));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const off_t total = lseek(fd, 0, SEEK_END);
  if (total > static_cast<off_t>(kMaxRecord))
    lines.push_back("(" + std::to_string(total - static_cast<off_t>(kMaxRecord)) + " bytes more not shown)");
  return lines;
}

void Record(int priority, const char *format, va_list ap) {
  const int saved = errno;
  char line[2048];
  vsnprintf(line, sizeof line, format != nullptr ? format : "", ap);  // glibc expands %m
  if (gLibraryLog < 0) gLibraryLog = NewRecord("kovahactl-library-log");
  if (gLibraryLog >= 0) {
    const size_t len = strnlen(line, sizeof line);
    // The descriptor's offset is shared with a forked child (a bounded wait's call), so the
    // lines of both follow one another. A line that cannot be kept still reaches the system
    // log below.
    ssize_t kept = write(gLibraryLog, line, len);
    if (kept >= 0) kept = write(gLibraryLog, "\n", 1);
    (void)kept;
  }
  using Syslog = void (*)(int, const char *, ...);
  static const Syslog real = reinterpret_cast<Syslog>(dlsym(RTLD_NEXT, "syslog"));
  errno = saved;
  if (real != nullptr) real(priority, "%s", line);
}

// A run that dies while descriptor 2 points at the capture (an abort of the library's)
// must not take the captured lines with it: they go to the original standard error, with
// async-signal-safe calls only, and the signal then does what it would have done.
void ShowCaptureAndDie(int signal) {
  const int capture = gToolOutput.get();
  if (capture >= 0 && gErrFd >= 0) {
    char buf[4096];
    off_t offset = 0;
    for (ssize_t n; (n = pread(capture, buf, sizeof buf, offset)) > 0; offset += n)
      if (write(gErrFd, buf, static_cast<size_t>(n)) != n) break;
  }
  raise(signal);  // SA_RESETHAND: the default action now
}

void ShowCaptureOnFatalSignals() {
  struct sigaction action = {};
  action.sa_handler = ShowCaptureAndDie;
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

}  // namespace

FILE *Err() {
  if (gErr == nullptr) {
    gErrFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    gErr = gErrFd >= 0 ? fdopen(gErrFd, "w") : nullptr;
    if (gErr == nullptr) {
      gErr = stderr;
    } else {
      setvbuf(gErr, nullptr, _IOLBF, 0);
    }
  }
  return gErr;
}

void StartCapturingToolOutput() {
  if (Err() == stderr) return;
  gToolOutput.reset(NewRecord("kovahactl-tool-output"));
  if (!gToolOutput.valid()) return;
  std::fflush(stderr);
  if (dup2(gToolOutput.get(), STDERR_FILENO) < 0) {
    gToolOutput.reset();
    return;
  }
  ShowCaptureOnFatalSignals();
}

std::vector<std::string> StopCapturingToolOutput() {
  if (!gToolOutput.valid()) return {};
  std::fflush(stderr);
  dup2(gErrFd, STDERR_FILENO);
  std::vector<std::string> lines = Lines(gToolOutput.get());
  gToolOutput.reset();
  return lines;
}

std::vector<std::string> LibraryLogLines() { return Lines(gLibraryLog); }

}  // namespace kovahactl

extern "C" {

__attribute__((visibility("default"))) void vsyslog(int priority, const char *format, va_list ap) {
  kovahactl::Record(priority, format, ap);
}

__attribute__((visibility("default"))) void syslog(int priority, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  kovahactl::Record(priority, format, ap);
  va_end(ap);
}

__attribute__((visibility("default"))) void __vsyslog_chk(int priority, int, const char *format, va_list ap) {
  kovahactl::Record(priority, format, ap);
}

__attribute__((visibility("default"))) void __syslog_chk(int priority, int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  kovahactl::Record(priority, format, ap);
  va_end(ap);
}

}  // extern "C"
