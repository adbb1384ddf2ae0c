// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading what a cluster tool printed, line by line, from a KVLIBPopen stream.
#ifndef KOVAHA_FRAME_TOOL_OUTPUT_H
#define KOVAHA_FRAME_TOOL_OUTPUT_H

#include <stddef.h>
#include <stdio.h>

#include <functional>

#include "base/fixed_paths.h"

namespace kovaha {

// The most of one output line that is kept, its newline included: far above any real tool
// line. The rest of a longer line is dropped and the line counts as one line read.
constexpr size_t kToolLineMax = 64 * 1024;

// The most of a tool's whole output that is handed on, far above any real report: what
// comes after it is read and dropped, so a runaway tool costs its caller no more memory
// than that, however many lines it prints.
constexpr size_t kToolOutputMax = 16u << 20;

// How long each tool that is read from may run, by its fixed path: each answers in a
// second or two on a working cluster, so one still running at its bound hangs (a monitor
// printing for ever, a tool stuck on a dead daemon) and is killed, and what it printed
// does not count.
struct ToolBound {
  const char *tool;
  int seconds;
};
inline constexpr ToolBound kToolBounds[] = {
    {kPathCrmMon, 30},
    {kPathCrmResource, 30},
    {kPathCrmNode, 30},
};

struct ToolOutcome {
  int status;     // KVLIBPclose's raw wait status, -1 when the tool could not be reaped
  bool complete;  // false when the reading stopped on a read error, for lack of memory, at
                  // kToolOutputMax or at the tool's bound
};

// Hands each line of pipe (its newline kept, cut to kToolLineMax bytes) to onLine until
// the output ends, onLine returns false or kToolOutputMax bytes were handed on, then
// reads the rest, closes pipe and reaps the tool (tool, a fixed path of kToolBounds). A
// tool still running at its bound is killed (logged) and its output is incomplete.
// onLine may throw std::bad_alloc.
ToolOutcome ReadToolOutput(FILE *pipe, const char *tool, const std::function<bool(char *line)> &onLine);

}  // namespace kovaha

#endif
