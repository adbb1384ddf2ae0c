// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a cluster tool for a question the library's exports do not answer, within a time
// and an output bound: a tool that hangs (a resource manager that does not answer) is
// killed by its pid at the bound, so a collection for a monitoring system or a live view
// always ends. The tool gets the clean start every program of the library gets (argument
// vector, no shell, /dev/null as standard input, standard error the caller's).
#ifndef KOVAHACTL_OBSERVE_BOUNDED_TOOL_RUN_H
#define KOVAHACTL_OBSERVE_BOUNDED_TOOL_RUN_H

#include <cstddef>
#include <string>
#include <vector>

namespace kovahactl {

// The bounds of one run: far above what the resource manager needs to answer a query on a
// healthy pair (tens of milliseconds), short enough that a view refreshed every few
// seconds does not stall for long on a sick one.
inline constexpr int kToolRunSeconds = 10;
inline constexpr std::size_t kToolRunOutputMax = 4u << 20;

struct ToolRunResult {
  bool started = false;   // the tool could be started
  bool exited = false;    // it ended on its own, within the bound, by exit (not a signal)
  int exitStatus = -1;    // its exit status when exited
  bool complete = false;  // exited and its whole output is in output (not cut at the bound)
  std::string output;     // its standard output, at most kToolRunOutputMax bytes
};

// Runs the tool at a fixed path (the testing build's sandbox applies) with args after
// argv[0], for at most seconds; a tool still running then is killed (SIGKILL) and reaped.
ToolRunResult RunToolBounded(const char *fixedPath, const std::vector<std::string> &args,
                             int seconds = kToolRunSeconds);

}  // namespace kovahactl

#endif
