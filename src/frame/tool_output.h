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

namespace tool_output {

// Splits a tool's output into lines. It takes the output a block at a time and finds each
// line end with memchr, where a byte-at-a-time read would cost more than the rest of
// reading a short report; a line that lies within one block is handed on where it lies.
class LineReader {
 public:
  explicit LineReader(FILE *pipe) : pipe_(pipe) {}

  // The next line into line, its newline kept and at most kToolLineMax bytes in all: the
  // rest of a longer line is read and dropped, so one runaway line costs no more memory
  // than that. The view holds until the next call. false at the end of the output.
  bool Next(std::string_view *line);
  // True once the output went past kToolOutputMax and was cut there.
  bool Cut() const { return handed_ >= kToolOutputMax; }
  // Reads what is left, so that the tool is not killed by a closed pipe while it writes.
  void Drain();

 private:
  bool Fill();

  FILE *pipe_;
  char block_[4096];
  static_assert(sizeof block_ < kToolLineMax, "a line within one block needs no cut");
  size_t next_ = 0;
  size_t end_ = 0;
  size_t handed_ = 0;
  // A line that runs past the end of a block, put together.
  std::string joined_;
};

// Closes pipe and reaps the tool: the outcome of a reading that was complete so far.
ToolOutcome Finish(FILE *pipe, bool complete);

}  // namespace tool_output

// Hands each line of pipe (a view of it, its newline kept, cut to kToolLineMax bytes, valid
// during the call) to onLine until the output ends, onLine returns false or kToolOutputMax
// bytes were handed on, then reads the rest, closes pipe and reaps the tool. onLine may
// throw std::bad_alloc.
template <typename OnLine>
ToolOutcome ReadToolLines(FILE *pipe, OnLine onLine) {
  bool complete = true;
  try {
    tool_output::LineReader reader(pipe);
    std::string_view line;
    while (reader.Next(&line)) {
      if (!onLine(line)) break;
    }
    if (reader.Cut()) {
      complete = false;
      reader.Drain();
    }
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  return tool_output::Finish(pipe, complete);
}

// ReadToolLines for readers that change the line in place: each line is handed on as a
// terminated copy of its own. It reads as a C string: up to its first NUL byte.
ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine);

}  // namespace kovaha

#endif
