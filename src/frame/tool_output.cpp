// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_output.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "kovacore.h"

namespace kovaha {
namespace {

// Splits a tool's output into lines. It takes the output a block at a time and finds each
// line end with memchr, where a byte-at-a-time read would cost more than the rest of
// reading a short report.
class CappedLineReader {
 public:
  explicit CappedLineReader(FILE *pipe) : pipe_(pipe) {}

  // The next line into line, its newline kept and at most kToolLineMax bytes in all: the
  // rest of a longer line is read and dropped, so one runaway line costs no more memory
  // than that. false at the end of the output.
  bool Next(std::string *line) {
    line->clear();
    if (handed_ >= kToolOutputMax) return false;
    for (;;) {
      if (next_ == end_ && !Fill()) return !line->empty();
      const char *start = block_ + next_;
      const size_t available = end_ - next_;
      const char *newline = static_cast<const char *>(memchr(start, '\n', available));
      const size_t text = newline != nullptr ? static_cast<size_t>(newline - start) : available;
      line->append(start, std::min(text, kToolLineMax - 1 - line->size()));
      next_ += newline != nullptr ? text + 1 : text;
      if (newline != nullptr) {
        line->push_back('\n');
        handed_ += line->size();
        return true;
      }
    }
  }

  // True once the output went past kToolOutputMax and was cut there.
  bool Cut() const { return handed_ >= kToolOutputMax; }

  // Reads what is left, so that the tool is not killed by a closed pipe while it writes.
  void Drain() {
    while (Fill()) {
    }
  }

 private:
  bool Fill() {
    next_ = 0;
    end_ = fread(block_, 1, sizeof block_, pipe_);
    return end_ > 0;
  }

  FILE *pipe_;
  char block_[4096];
  size_t next_ = 0;
  size_t end_ = 0;
  size_t handed_ = 0;
};

}  // namespace

ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine) {
  bool complete = true;
  try {
    CappedLineReader reader(pipe);
    std::string line;
    line.reserve(256);
    while (reader.Next(&line)) {
      if (!onLine(line.data())) break;
    }
    if (reader.Cut()) {
      complete = false;
      reader.Drain();
    }
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  if (ferror(pipe) != 0) complete = false;
  return {KVLIBPclose(pipe), complete};
}

}  // namespace kovaha
