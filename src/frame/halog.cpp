// SPDX-License-Identifier: LGPL-2.1-or-later
// The one log call and the two bounded formatters.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <syslog.h>

#include "base/no_throw.h"
#include "frame/halog.h"

// Hands back errno as it found it.
static int HalogUnguarded(int priority, const char *format, va_list ap) {
  const int savedErrno = errno;
  // Opened at every call and never closed: callers are long-lived processes of their own
  // that may have opened the log differently in between.
  openlog(nullptr, LOG_PID | LOG_CONS, LOG_USER);
  vsyslog(priority, format, ap);
  return savedErrno;
}

void __halog(int priority, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  // Callers log a failure and then report its errno: the system's syslog may change errno
  // (with no log daemon, LOG_CONS tries the console, which only root may open), and so
  // does the guard when the body fails; its failure result is errno as the call found it.
  const int savedErrno = kovaha::NoThrow(errno, [&] { return HalogUnguarded(priority, format, ap); });
  va_end(ap);
  errno = savedErrno;
}

static int HASnprintfUnguarded(char *buf, unsigned int size, const char *format, va_list ap) {
  int n = vsnprintf(buf, size, format, ap);
  if (n < 0) return -1;
  return static_cast<unsigned int>(n) < size ? n : -1;
}

int HASnprintf(char *buf, unsigned int size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = kovaha::NoThrow(-1, [&] { return HASnprintfUnguarded(buf, size, format, ap); });
  va_end(ap);
  return n;
}

static std::string FormattedStringUnguarded(const char *format, va_list ap) {
  char buf[4096] = {0};
  vsnprintf(buf, sizeof buf, format, ap);
  return std::string(buf);
}

// Empty when the string cannot be had.
std::string FormattedString(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = kovaha::NoThrow(std::string(), [&] { return FormattedStringUnguarded(format, ap); });
  va_end(ap);
  return text;
}
