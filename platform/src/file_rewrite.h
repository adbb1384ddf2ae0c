// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-file reads and atomic, serialised rewrites of small text files.
//
// A rewrite holds an exclusive flock from before it reads the file until the new content
// is renamed into place, so writers in other processes (and threads) never lose each
// other's changes. The lock is not on the file (rename replaces its inode, and readers may
// open it) nor on its folder (anyone may open a folder and hold a lock on it for ever): it
// is a lock file of its own, named for the file's folder and name, in a folder only the
// writing user can open (root's under /var/run, each other user's own under /tmp), so no
// other user can hold it. Readers take no lock: rename makes them see the old or the new
// file whole.
//
// Files under a folder others can write (kovaha::IsUnderSharedFolder) follow the rule of
// base/trusted_file.h: one that is not ours reads as missing, is never read into a
// rewrite and is replaced by it (where the caller may remove it); and it is read only up
// to kovaha::kSmallFileMax.
#ifndef KOVACORE_FILE_REWRITE_H
#define KOVACORE_FILE_REWRITE_H

#include <functional>
#include <string>

namespace kovacore {

// Reads the whole file into *text; false, errno set, when it cannot be read.
bool ReadFileText(const char *path, std::string *text);

// Rewrites path: edit gets the current content (empty for a missing file) and changes
// it in place, or returns false to leave the file untouched. The new content is put
// in place by kovaha::AtomicRewrite (a synced temporary file beside it, rename, a synced
// directory; removed on failure); an existing file keeps its mode and owner, a new one
// (or one that replaces what was not ours) gets mode 0644. 0, or -1 with errno and the
// file as it was. A directory that cannot be synced after the rename is logged; the
// answer is then 0, since the new content is in place.
int RewriteFile(const char *path, const std::function<bool(std::string &content)> &edit);

}  // namespace kovacore

#endif
