// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-file reads and writes for the test kit, the harness, the fake tool program and the
// fixtures. Header only, so that programs built outside them (kovaha_fake_tool) share it.
// Reads and writes go on through interruptions and short writes; every descriptor is
// close-on-exec.
#ifndef KOVAHA_TESTS_KIT_FILE_IO_H
#define KOVAHA_TESTS_KIT_FILE_IO_H

#include <errno.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "base/unique_fd.h"

namespace kovaha::kit::fileio {

// *out gets everything fd has left to read; false on a read error.
inline bool ReadAll(int fd, std::string *out) {
  out->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
      out->append(buf, n);
    else if (n == 0)
      return true;
    else if (errno != EINTR)
      return false;
  }
}

// *out gets the whole file at path; false when it cannot be opened or read.
inline bool ReadAll(const std::string &path, std::string *out) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    out->clear();
    return false;
  }
  return ReadAll(fd.get(), out);
}

// Writes all of data to fd; false (errno set) when a write fails.
inline bool WriteAll(int fd, const std::string &data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += n;
  }
  return true;
}

// Opens path for writing (created with mode when missing; flags adds e.g. O_TRUNC or
// O_APPEND) and writes all of data; false (errno set) on any failure.
inline bool WriteFile(const std::string &path, const std::string &data, int flags, mode_t mode) {
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode));
  return fd.valid() && WriteAll(fd.get(), data);
}

}  // namespace kovaha::kit::fileio

#endif
