// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/marker_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/unique_fd.h"

namespace kovaha {

int TouchMarkerFile(const char *path) {
  UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.valid()) return 0;
  struct stat st;
  // The EEXIST test must come first, since lstat can overwrite errno; lstat reports a link itself,
  // so S_ISREG turns it down.
  return errno == EEXIST && lstat(path, &st) == 0 && S_ISREG(st.st_mode) ? 0 : -1;
}

}  // namespace kovaha
