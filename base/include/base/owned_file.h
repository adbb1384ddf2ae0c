// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether something found at a fixed path under /tmp is what this library made there.
//
// /tmp is written by every local user and the library runs as root. A file or folder
// found there that decides anything (the configuration cache, the host-identity file, the
// lock folder) counts only when it is of the expected kind, owned by the effective user
// and not writable by group or others; anything else is treated as missing.
#ifndef KOVAHA_BASE_OWNED_FILE_H
#define KOVAHA_BASE_OWNED_FILE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"

namespace kovaha {

// st comes from lstat or fstat (never stat, which follows a planted link); type is S_IFREG
// or S_IFDIR.
inline bool IsOwnedByUs(const struct stat &st, mode_t type) {
  return (st.st_mode & S_IFMT) == type && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file of ours at path, opened for writing: whatever was there (another user's file, a
// link, a FIFO) is removed first, and the file is created exclusively without following
// links, so a file planted again in between makes this fail rather than be written into.
// Its mode is exactly mode, whatever the umask. Invalid, with errno, when it cannot be had.
inline UniqueFd CreateOwnedFile(const char *path, mode_t mode) {
  unlink(path);  // what cannot be removed makes the exclusive create fail
  UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (fd.valid() && fchmod(fd.get(), mode) != 0) fd.reset();
  return fd;
}

}  // namespace kovaha

#endif
