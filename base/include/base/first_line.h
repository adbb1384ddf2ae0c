// SPDX-License-Identifier: LGPL-2.1-or-later
// The first line of a small file, read straight from its descriptor: pid files, the
// host-identity file, /proc entries. These are read several times per call, and a stream's
// buffer and fstat would cost more than the line itself.
#ifndef KOVAHA_BASE_FIRST_LINE_H
#define KOVAHA_BASE_FIRST_LINE_H

#include <stddef.h>
#include <sys/types.h>

namespace kovaha {

// Reads fd until its first newline, its end or size - 1 bytes, whichever comes first,
// retrying an interrupted read, and leaves the first line (newline kept) terminated in
// line, as a line read through stdio gives it: its length, 0 for an empty file, or -1 when
// a read failed (line is then empty).
ssize_t ReadFirstLine(int fd, char *line, size_t size);

}  // namespace kovaha

#endif
