// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether the configuration cache in /tmp is one this library made, and making it so
// before a write.
//
// /tmp is written by every local user: a cache someone else planted (or a link, or a file
// others may write) would decide what every caller reads, and the platform's rewrite keeps
// an existing file's owner. So a cache counts only when it passes the rule of
// base/trusted_file.h (root's cache counts for every caller), and before a write one that
// does not is replaced by a file of our own.
#ifndef KOVAHA_CONF_CACHE_TRUST_H
#define KOVAHA_CONF_CACHE_TRUST_H

namespace kovaha {

// True when path is a regular file of ours by that rule (looked at without following a
// link).
bool ConfCacheIsOurs(const char *path);

// Leaves path as a file of ours: kept when it already is one, otherwise whatever is there
// is removed and an empty file (mode 0644) is created in its place without following a
// link. False (errno set, and logged naming the path when what is there stays) when that
// could not be done.
bool ConfCacheMakeOurs(const char *path);

}  // namespace kovaha

#endif
