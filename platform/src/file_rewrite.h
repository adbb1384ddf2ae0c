// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-file reads and atomic, serialised rewrites of small text files.
//
// A rewrite holds an exclusive flock on the file's directory from before it reads the
// file until the new content is renamed into place, so writers in other processes
// (and threads) never lose each other's changes. The directory is locked rather than
// the file because rename replaces the file's inode, and rather than a lock file
// beside it so that nothing is left next to the caller's files. Readers take no lock:
// rename makes them see the old or the new file whole.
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
// directory; removed on failure); an existing file keeps its mode and owner, a new one gets mode 0644. 0, or -1 with errno
// and the file as it was. A directory that cannot be synced after the rename is logged; the
// answer is then 0, since the new content is in place.
int RewriteFile(const char *path, const std::function<bool(std::string &content)> &edit);

}  // namespace kovacore

#endif
