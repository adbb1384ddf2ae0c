#include "frame/tool_output.h"

#include <new>
#include <string>

#include "kovacore.h"

namespace kovaha {
namespace {

// Reads the next line of pipe into line, its newline kept and at most kToolLineMax bytes
// in all: the rest of a longer line is read and dropped, so one runaway line costs no more
// memory than that. false at the end of the output.
bool ReadCappedLine(FILE *pipe, std::string *line) {
  line->clear();
  int c;
  while ((c = getc_unlocked(pipe)) != EOF && c != '\n') {
    if (line->size() < kToolLineMax - 1) line->push_back(static_cast<char>(c));
  }
  if (c == '\n') line->push_back('\n');
  return !line->empty();
}

}  // namespace

ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine) {
  bool complete = true;
  try {
    std::string line;
    line.reserve(256);
    while (ReadCappedLine(pipe, &line)) {
      if (!onLine(line.data())) break;
    }
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  if (ferror(pipe) != 0) complete = false;
  return {KVLIBPclose(pipe), complete};
}

}  // namespace kovaha
