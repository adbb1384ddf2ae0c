// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/first_line.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace kovaha {

// Gathers reads into line until a newline, the end or a full buffer; size must be at least 1, as
// size - 1 would wrap at 0.
ssize_t ReadFirstLine(int fd, char *line, size_t size) {
  size_t length = 0;
  while (length < size - 1) {
    const ssize_t n = read(fd, line + length, size - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      line[0] = '\0';
      return -1;
    }
    if (n == 0) break;
    const char *newline = static_cast<const char *>(memchr(line + length, '\n', static_cast<size_t>(n)));
    if (newline != nullptr) {
      // Counts the newline too: "42\n" gives 3, and the terminator cuts off bytes read past it.
      length = static_cast<size_t>(newline - line) + 1;
      break;
    }
    length += static_cast<size_t>(n);
  }
  line[length] = '\0';
  return static_cast<ssize_t>(length);
}

}  // namespace kovaha
