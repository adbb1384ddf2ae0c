// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/tool_output.h"

#include <string.h>

#include <algorithm>

#include "kovacore.h"

namespace kovaha {
namespace tool_output {

bool LineReader::Next(std::string_view *line) {
  joined_.clear();
  if (handed_ >= kToolOutputMax) return false;
  for (;;) {
    if (next_ == end_ && !Fill()) {
      *line = joined_;
      return !joined_.empty();
    }
    const char *start = block_ + next_;
    const size_t available = end_ - next_;
    const char *newline = static_cast<const char *>(memchr(start, '\n', available));
    const size_t text = newline != nullptr ? static_cast<size_t>(newline - start) : available;
    next_ += newline != nullptr ? text + 1 : text;
    if (newline != nullptr && joined_.empty()) {
      *line = std::string_view(start, text + 1);
      handed_ += line->size();
      return true;
    }
    joined_.append(start, std::min(text, kToolLineMax - 1 - joined_.size()));
    if (newline != nullptr) {
      joined_.push_back('\n');
      handed_ += joined_.size();
      *line = joined_;
      return true;
    }
  }
}

void LineReader::Drain() {
  while (Fill()) {
  }
}

bool LineReader::Fill() {
  next_ = 0;
  // A pipe that ended stays ended: asking it again would only cost a read returning 0.
  end_ = feof(pipe_) != 0 ? 0 : fread(block_, 1, sizeof block_, pipe_);
  return end_ > 0;
}

ToolOutcome Finish(FILE *pipe, bool complete) {
  if (ferror(pipe) != 0) complete = false;
  return {KVLIBPclose(pipe), complete};
}

}  // namespace tool_output

ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine) {
  std::string copy;
  copy.reserve(256);
  return ReadToolLines(pipe, [&](std::string_view line) {
    copy.assign(line.data(), line.size());
    return onLine(copy.data());
  });
}

}  // namespace kovaha
