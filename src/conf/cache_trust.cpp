// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration cache's trust check, and its replacement.
#include "conf/cache_trust.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/trusted_file.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "conf";

namespace kovaha {

namespace {

// Readable by everyone, as ha.conf is: the cache never holds the corosync key, the one
// secret of the configuration, and the package's non-root readers may read it.
constexpr mode_t kCacheMode = 0644;

}  // namespace

bool ConfCacheIsOurs(const char *path) { return TrustedFileExists(AT_FDCWD, path); }

bool ConfCacheMakeOurs(const char *path) {
  // In a sticky /tmp nobody else can remove or replace ours once it is made; its exact
  // mode keeps a caller's umask from making it unreadable to the package's other readers.
  // A cache that another writer made since the look is kept: replacing it would drop the
  // values that writer has put in by then.
  if (ConfCacheIsOurs(path) || OpenOrCreateTrusted(AT_FDCWD, path, O_WRONLY, kCacheMode).valid()) return true;
  if (errno == kNotOurs) HA_LOG_NOT_OURS(path);
  return false;
}

}  // namespace kovaha
