// Reading what a cluster tool printed, line by line, from a KVLIBPopen stream.
#ifndef KOVAHA_FRAME_TOOL_OUTPUT_H
#define KOVAHA_FRAME_TOOL_OUTPUT_H

#include <stdio.h>

#include <functional>

namespace kovaha {

struct ToolOutcome {
  int status;     // KVLIBPclose's raw wait status, -1 when the tool could not be reaped
  bool complete;  // false when the reading stopped on a read error or for lack of memory
};

// Hands each line of pipe (its newline kept) to onLine until the output ends or onLine
// returns false, then closes pipe and reaps the tool. onLine may throw std::bad_alloc.
ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine);

}  // namespace kovaha

#endif
