// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmarks' private log sink: the executable defines the system log's entry points,
// and its definitions win over libc's for the libraries under measurement (the executable
// exports them). Each line is still formatted, as the system's formatter would, and then
// dropped, so a benchmark pays the library's own logging but not a shared log daemon that
// other programs on the machine keep busy.
//
// Fortification would turn these definitions into inline wrappers; this file is built
// without it.
#undef _FORTIFY_SOURCE
#include <stdarg.h>
#include <stdio.h>
#include <syslog.h>

#include "bench_support.h"

namespace {

unsigned long gLines = 0;

void Format(const char *format, va_list ap) {
  char line[2048];
  vsnprintf(line, sizeof line, format != nullptr ? format : "", ap);
  ++gLines;
}

}  // namespace

namespace kovaha::bench {

unsigned long LogLinesSunk() { return gLines; }

}  // namespace kovaha::bench

extern "C" {

__attribute__((visibility("default"))) void openlog(const char *, int, int) {}

__attribute__((visibility("default"))) void closelog(void) {}

__attribute__((visibility("default"))) void vsyslog(int, const char *format, va_list ap) { Format(format, ap); }

__attribute__((visibility("default"))) void syslog(int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  Format(format, ap);
  va_end(ap);
}

__attribute__((visibility("default"))) void __vsyslog_chk(int, int, const char *format, va_list ap) {
  Format(format, ap);
}

__attribute__((visibility("default"))) void __syslog_chk(int, int, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  Format(format, ap);
  va_end(ap);
}

}  // extern "C"
