#include "frame/tool_output.h"

#include <stdlib.h>

#include <new>

#include "kovacore.h"

namespace kovaha {

ToolOutcome ReadToolOutput(FILE *pipe, const std::function<bool(char *line)> &onLine) {
  char *line = nullptr;
  size_t capacity = 0;
  bool complete = true;
  try {
    while (getline(&line, &capacity, pipe) != -1) {
      if (!onLine(line)) break;
    }
  } catch (const std::bad_alloc &) {
    complete = false;
  }
  free(line);
  if (ferror(pipe) != 0) complete = false;
  return {KVLIBPclose(pipe), complete};
}

}  // namespace kovaha
