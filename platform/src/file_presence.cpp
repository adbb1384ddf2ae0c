// SPDX-License-Identifier: LGPL-2.1-or-later
// Existence tests and empty marker files.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "kovacore.h"

extern "C" {

KVLIB_EXPORT int KVLIBFileExist(const char *path) {
  if (path == nullptr) return 0;
  // Under a folder others can write, only a file of ours is there at all.
  if (kovaha::IsUnderSharedFolder(path)) return kovaha::TrustedFileExists(AT_FDCWD, path) ? 1 : 0;
  struct stat st;
  return stat(path, &st) == 0 ? 1 : 0;
}

KVLIB_EXPORT int KVLIBFileTouch(const char *path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // Under a folder others can write, a marker of ours is kept and anything else there
  // moved aside (or the touch fails). A file of ours is kept without opening it: a touch
  // writes nothing, and one of ours that we may not read or write is still ours.
  if (kovaha::IsUnderSharedFolder(path)) return kovaha::TouchTrusted(AT_FDCWD, path, 0644) ? 0 : -1;
  // Exclusive creation never follows a symbolic link; an existing file is left as it is,
  // without opening it (it may not be writable for us).
  kovaha::UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.valid()) return 0;
  if (errno != EEXIST) return -1;
  struct stat st;
  if (lstat(path, &st) != 0) return -1;
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  return 0;
}

}  // extern "C"
