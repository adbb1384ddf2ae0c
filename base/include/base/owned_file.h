// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether something found at a fixed path under /tmp is what this library made there.
//
// /tmp is written by every local user and the library runs as root. A file or folder
// found there that decides anything (the configuration cache, the host-identity file, the
// lock folder) counts only when it is of the expected kind, owned by the effective user
// and not writable by group or others; anything else is treated as missing.
#ifndef KOVAHA_BASE_OWNED_FILE_H
#define KOVAHA_BASE_OWNED_FILE_H

#include <sys/stat.h>
#include <unistd.h>

namespace kovaha {

// st comes from lstat or fstat (never stat, which follows a planted link); type is S_IFREG
// or S_IFDIR.
inline bool IsOwnedByUs(const struct stat &st, mode_t type) {
  return (st.st_mode & S_IFMT) == type && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace kovaha

#endif
