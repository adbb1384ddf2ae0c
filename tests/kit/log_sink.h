// SPDX-License-Identifier: LGPL-2.1-or-later
// The log sink: an executable linked with it defines openlog, closelog, syslog, vsyslog and
// the fortified __syslog_chk and __vsyslog_chk and exports them (ENABLE_EXPORTS), so every
// call the shared libraries under test make lands here instead of in libc, and nothing
// reaches the machine's system log. Each line is formatted as the system's formatter would
// ("%m" expanded to strerror(errno) as it was when the call came in) and handed to the
// receiver, if one is set; without one it is counted and dropped (the benchmarks, the fuzz
// targets).
#ifndef KOVAHA_TESTS_KIT_LOG_SINK_H
#define KOVAHA_TESTS_KIT_LOG_SINK_H

#include <string>

namespace kovaha::kit {

struct LogReceiver {
  void (*line)(int priority, std::string text) = nullptr;
  void (*open)(const char *ident, int option, int facility) = nullptr;
  void (*close)() = nullptr;
};

// Hands every line, openlog and closelog from now on to receiver (a null member drops that
// kind of call). Set it once, before the code under test runs.
void SetLogReceiver(const LogReceiver &receiver);

// How many lines the sink has taken since the process started.
unsigned long LogLinesTaken();

}  // namespace kovaha::kit

#endif
