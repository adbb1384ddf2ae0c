// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration cache's owner and mode check, and its replacement.
#include "conf/conf_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/owned_file.h"
#include "base/unique_fd.h"

namespace kovaha {

namespace {

// Readable by everyone, as ha.conf is: the cache never holds the corosync key, the one
// secret of the configuration, and the package's non-root readers may read it.
constexpr mode_t kCacheMode = 0644;

}  // namespace

bool ConfCacheIsOurs(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && IsOwnedByUs(st, S_IFREG);
}

bool ConfCacheMakeOurs(const char *path) {
  if (ConfCacheIsOurs(path)) return true;
  if (unlink(path) != 0 && errno != ENOENT) return false;
  // Exclusive: if someone planted a file again since the unlink, this fails rather than
  // writing into theirs. In a sticky /tmp nobody else can remove or replace ours after.
  UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCacheMode));
  // The caller's umask must not make the cache unreadable to the package's other readers.
  return fd.valid() && fchmod(fd.get(), kCacheMode) == 0;
}

}  // namespace kovaha
