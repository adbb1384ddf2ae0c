// SPDX-License-Identifier: LGPL-2.1-or-later
// The interposed syslog entry points behind log_sink.h.
//
// Fortification would turn our own syslog definitions into inline wrappers; this file
// defines the real entry points, so it is built without it.
#undef _FORTIFY_SOURCE
#include "kit/log_sink.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

namespace kovaha::kit {
namespace {

LogReceiver gReceiver;
std::atomic<unsigned long> gLines{0};

// Replaces each "%m" with the saved error text, as the system's formatter does; "%%" stays.
std::string ExpandErrno(const char *format, int savedErrno) {
  std::string out;
  for (const char *p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'm') {
      out += strerror(savedErrno);
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += "%%";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Format(const char *format, va_list ap, int savedErrno) {
  std::string text;
  if (format == nullptr) return text;
  const std::string expanded = ExpandErrno(format, savedErrno);
  va_list copy;
  va_copy(copy, ap);
  const int n = vsnprintf(nullptr, 0, expanded.c_str(), copy);
  va_end(copy);
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(text.data(), text.size(), expanded.c_str(), ap);
    text.resize(static_cast<size_t>(n));
  }
  return text;
}

// Every line is formatted, kept or not: a benchmark pays the library's own logging, and a
// fuzz target has its arguments read as the system's formatter would read them.
void Take(int priority, const char *format, va_list ap, int savedErrno) {
  std::string text = Format(format, ap, savedErrno);
  ++gLines;
  if (gReceiver.line != nullptr) gReceiver.line(priority, std::move(text));
}

}  // namespace

void SetLogReceiver(const LogReceiver &receiver) { gReceiver = receiver; }

unsigned long LogLinesTaken() { return gLines; }

}  // namespace kovaha::kit

extern "C" {

__attribute__((visibility("default"))) void openlog(const char *ident, int option, int facility) {
  if (kovaha::kit::gReceiver.open != nullptr) kovaha::kit::gReceiver.open(ident, option, facility);
}

__attribute__((visibility("default"))) void closelog(void) {
  if (kovaha::kit::gReceiver.close != nullptr) kovaha::kit::gReceiver.close();
}

__attribute__((visibility("default"))) void vsyslog(int priority, const char *format, va_list ap) {
  kovaha::kit::Take(priority, format, ap, errno);
}

__attribute__((visibility("default"))) void syslog(int priority, const char *format, ...) {
  const int savedErrno = errno;
  va_list ap;
  va_start(ap, format);
  kovaha::kit::Take(priority, format, ap, savedErrno);
  va_end(ap);
}

__attribute__((visibility("default"))) void __vsyslog_chk(int priority, int, const char *format, va_list ap) {
  kovaha::kit::Take(priority, format, ap, errno);
}

__attribute__((visibility("default"))) void __syslog_chk(int priority, int, const char *format, ...) {
  const int savedErrno = errno;
  va_list ap;
  va_start(ap, format);
  kovaha::kit::Take(priority, format, ap, savedErrno);
  va_end(ap);
}

}  // extern "C"
