// SPDX-License-Identifier: LGPL-2.1-or-later
// Taking the first line out of a text file, rewriting the rest through a temporary file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/unique_fd.h"
#include "base/unique_file.h"
#include "frame/halog.h"
#include "frame/replacement_file.h"

static constexpr char kLogUnit[] = "ha";

static int FileRemoveFirstLineUnguarded(const char *path, char *buf, unsigned int size) {
  if (path == nullptr || buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // Only a regular file is rewritten: a link would be replaced by a file (and its target
  // left as it was), a device turned into an empty file, a FIFO would hold the call.
  kovaha::UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return -1;
  kovaha::UniqueFile in = kovaha::Fdopen(std::move(fd), "re");
  if (!in) return -1;

  // The rest goes to a temporary file beside the original and replaces it by rename, so a
  // failure at any point leaves the original as it was.
  kovaha::ReplacementFile rest;
  int err = rest.Open(path);
  if (err == 0) {
    char *line = nullptr;
    size_t capacity = 0;
    kovaha::ScopeGuard freeLine([&line] { free(line); });
    ssize_t length = getline(&line, &capacity, in.get());
    if (length > 0) {
      snprintf(buf, size, "%s", line);
      err = rest.CopyRest(in.get(), ERR_READ_FAILED);
    } else if (!feof(in.get())) {
      err = ERR_READ_FAILED;
    }
  }
  // The rest keeps the file's owner (only root can give it back; the mode is the
  // temporary file's 0600).
  if (err == 0 && (st.st_uid != geteuid() || st.st_gid != getegid()) &&
      fchown(fileno(rest.stream()), st.st_uid, st.st_gid) != 0 && errno != EPERM)
    err = ERR_WRITE_FAILED;
  if (err == 0) err = rest.Commit();
  if (err != 0) {
    HA_ERR_SET(err);
    return -1;
  }
  return 0;
}

int FileRemoveFirstLine(const char *path, char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return FileRemoveFirstLineUnguarded(path, buf, size); });
}
