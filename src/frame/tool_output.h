// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading what a cluster tool printed, line by line, from a KVLIBPopen stream.
#ifndef KOVAHA_FRAME_TOOL_OUTPUT_H
#define KOVAHA_FRAME_TOOL_OUTPUT_H

#include <stddef.h>
#include <stdio.h>

#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "base/fixed_paths.h"
#include "frame/tool_bounds.h"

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
  bool complete;  // false when the reading stopped on a read error, for lack of memory, at
                  // kToolOutputMax or at the tool's bound
};

namespace tool_output {

// Splits a tool's output into lines. It takes the output a block at a time and finds each
// line end with memchr, where a byte-at-a-time read would cost more than the rest of
// reading a short report; a line that lies within one block is handed on where it lies.
class LineReader {
 public:
  // Reads pipe until the bound of tool (a fixed path of kToolBounds).
  LineReader(FILE *pipe, const char *tool);

  // The next line into line, its newline kept and at most kToolLineMax bytes in all: the
  // rest of a longer line is read and dropped, so one runaway line costs no more memory
  // than that. The view holds until the next call. false at the end of the output.
  bool Next(std::string_view *line);
  // True once the output went past kToolOutputMax and was cut there.
  bool Cut() const { return handed_ >= kToolOutputMax; }
  // True once the tool's bound passed before its output ended.
  bool TimedOut() const { return timedOut_; }
  // True once a read failed.
  bool Failed() const { return failed_; }
  // Reads what is left until the bound, so that the tool is not killed by a closed pipe
  // while it writes, and a tool that stays on is found at its bound.
  void Drain();

 private:
  bool Fill();

  int fd_;
  long long deadlineMs_;
  bool timedOut_ = false;
  bool failed_ = false;
  bool ended_ = false;
  char block_[4096];
  static_assert(sizeof block_ < kToolLineMax, "a line within one block needs no cut");
  size_t next_ = 0;
  size_t end_ = 0;
  size_t handed_ = 0;
  // A line that runs past the end of a block, put together.
  std::string joined_;
};

// Closes pipe and reaps the tool: the outcome of a reading that was complete so far. A
// tool still running at its bound (timedOut) is killed first, logged.
ToolOutcome Finish(FILE *pipe, const char *tool, bool complete, bool timedOut);

}  // namespace tool_output

// Hands each line of pipe (a view of it, its newline kept, cut to kToolLineMax bytes, valid
// during the call) to onLine until the output ends, onLine returns false or kToolOutputMax
// bytes were handed on, then reads the rest, closes pipe and reaps the tool (tool, a fixed
// path of kToolBounds). A tool still running at its bound is killed (logged) and its
// output is incomplete. onLine may throw std::bad_alloc.
template <typename OnLine>
ToolOutcome ReadToolLines(FILE *pipe, const char *tool, OnLine onLine) {
  bool complete = true;
  bool timedOut = false;
  try {
    tool_output::LineReader reader(pipe, tool);
    std::string_view line;
    while (reader.Next(&line)) {
      if (!onLine(line)) break;
    }
    if (reader.Cut()) complete = false;
    // Also after the caller stopped early: a tool that stays on without writing would
    // never see the closed pipe, and the reaping would wait for it for ever.
    reader.Drain();
    timedOut = reader.TimedOut();
    if (reader.Failed() || timedOut) complete = false;
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  return tool_output::Finish(pipe, tool, complete, timedOut);
}

// ReadToolLines for readers that change the line in place: each line is handed on as a
// terminated copy of its own. It reads as a C string: up to its first NUL byte.
ToolOutcome ReadToolOutput(FILE *pipe, const char *tool, const std::function<bool(char *line)> &onLine);

}  // namespace kovaha

#endif
