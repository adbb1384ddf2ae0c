// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration cache's owner and mode check, and its replacement.
#include "conf/conf_cache.h"

#include <sys/stat.h>

#include "base/owned_file.h"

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
  // In a sticky /tmp nobody else can remove or replace ours once it is made; its exact
  // mode keeps a caller's umask from making it unreadable to the package's other readers.
  return ConfCacheIsOurs(path) || CreateOwnedFile(path, kCacheMode).valid();
}

}  // namespace kovaha
