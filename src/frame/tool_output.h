// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading what a cluster tool printed, line by line, from a KVLIBPopen stream.
#ifndef KOVAHA_FRAME_TOOL_OUTPUT_H
#define KOVAHA_FRAME_TOOL_OUTPUT_H

#include <stddef.h>
#include <stdio.h>

#include <functional>

namespace kovaha {

// The most of one output line that is kept, its newline included: far above any real tool
// line. The rest of a longer line is dropped and the line counts as one line read.
constexpr size_t kToolLineMax = 64 * 1024;

// The most of a tool's whole output that is handed on, far above any real report: what
// comes after it is read and dropped, so a runaway tool costs its caller no more memory
// than that, however many lines it prints.
constexpr size_t kToolOutputMax = 16u << 20;

struct ToolOutcome {
  int status;     // KVLIBPclose's raw wait status, -1 when the tool could not be reaped
  bool complete;  // false when the reading stopped on a read error, for lack of memory or
                  // at kToolOutputMax
};

// Hands each line of pipe (its newline kept, cut to kToolLineMax bytes) to onLine until
// the output ends, onLine returns false or kToolOutputMax bytes were handed on, then
// reads the rest, closes pipe and reaps the tool. onLine may throw std::bad_alloc.
ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine);

}  // namespace kovaha

#endif
