// SPDX-License-Identifier: LGPL-2.1-or-later
// The one rule for everything opened under a folder that others can write (/tmp, /tmp/ha;
// the fixed-path table lists them).
//
// Every local user can put something at such a path before we look: a link to a file of
// their choosing, a FIFO that blocks the open, a hard link to a file of root's, a sparse
// file of gigabytes, a file they can still rewrite. So such a path is opened without
// following a link and without blocking, and what was opened counts only when it is
//   - of the expected type (a regular file, a FIFO for the sync pipes, a folder),
//   - its only name (link count 1; folders are exempt),
//   - owned by root or by the effective user,
//   - not writable by group or others.
// Anything else is "not ours": a read takes it as missing; a write moves it out of the way
// (renamed to a unique name in the same folder and left there for the administrator, with
// a WARN line naming both names; never followed, never entered) where it may, else fails,
// and then creates its own. A caller that is not root trusts what root made and never
// moves it.
//
// Files and folders that root shares with the members of one group (the operation locks)
// also count when they belong to that group and others cannot write them, whoever of the
// group made them.
//
// Failures leave errno: ENOENT when nothing is there, kNotOurs when what is there does not
// count, anything else from the system.
#ifndef KOVAHA_BASE_TRUSTED_FILE_H
#define KOVAHA_BASE_TRUSTED_FILE_H

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>

#include <string>

#include "base/unique_fd.h"

namespace kovaha {

// errno of a path whose object is not ours.
inline constexpr int kNotOurs = EPERM;

// The group argument of a path that is shared with no group.
inline constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

// The most that is read of a small file (markers, status, cache, host identity, pid files):
// far above any of them, and a bound on what a planted file can cost.
inline constexpr size_t kSmallFileMax = 64 * 1024;

// True when st (from fstat of what was opened, never from stat) passes the rule for type
// (S_IFREG, S_IFIFO or S_IFDIR), or is shared with group (not kNoGroup): of that group and
// not writable by others.
bool IsTrusted(const struct stat &st, mode_t type, gid_t group = kNoGroup);

// Opens name, relative to the folder dir (or AT_FDCWD), with flags (O_RDONLY, O_WRONLY,
// O_RDWR, O_DIRECTORY) and O_NOFOLLOW|O_NONBLOCK|O_CLOEXEC, and checks it (shared with
// group, see IsTrusted); folders are handed back blocking again, and regular files read and
// write the same either way. O_CREAT is not allowed here.
UniqueFd OpenTrusted(int dir, const char *name, int flags, mode_t type, gid_t group = kNoGroup);
// The same, also handing back what fstat saw of it in *st.
UniqueFd OpenTrusted(int dir, const char *name, int flags, mode_t type, gid_t group, struct stat *st);

// True when name holds a regular file of ours, whatever its permission bits: the marker
// files. One look that does not follow a link.
bool TrustedFileExists(int dir, const char *name);

// Moves what is at name, found not ours (whatever it is: a link is not followed, a folder
// is not entered), to a unique name beside it, "<name>.not-ours.<8 letters>", and logs a
// WARN line naming both; never what root made when the caller is not root (kNotOurs). What
// is at name by now and passes the rule for type and group (another writer of ours made it
// since the caller looked) stays, and this fails with EEXIST. True when nothing is left at
// name.
bool MoveAsideNotOurs(int dir, const char *name, mode_t type = S_IFREG, gid_t group = kNoGroup);

// Opens the regular file of ours at name with flags (O_WRONLY or O_RDWR), creating it with
// exactly mode (and group, when not kNoGroup and the caller may give it) when missing;
// whatever else is there is moved aside first (MoveAsideNotOurs). A new file is made
// complete under a unique name beside name and then put in place, so no one sees it
// half-made and a file planted in between makes this fail. When fresh is set an existing
// file of ours is replaced too (the new one is renamed over it), so that the result is
// always a new empty file that no one else has open.
UniqueFd OpenOrCreateTrusted(int dir, const char *name, int flags, mode_t mode, bool fresh = false,
                             gid_t group = kNoGroup);

// Makes sure a marker of ours is at name: one already there is kept as it is (content and
// mode), anything else moved aside for an empty file of exactly mode (OpenOrCreateTrusted).
// False with errno when none can be had.
bool TouchTrusted(int dir, const char *name, mode_t mode);

// Opens the folder of ours (or shared with group) at path (a trailing slash is ignored,
// so a link there is never followed).
UniqueFd OpenTrustedFolder(const char *path, gid_t group = kNoGroup);

// Opens the folder of ours at path, creating it with exactly mode (and group, as
// OpenOrCreateTrusted) when missing; what else is there is moved aside first.
UniqueFd OpenOrCreateTrustedFolder(const char *path, mode_t mode, gid_t group = kNoGroup);

// Reads all of fd into *text, at most kSmallFileMax bytes: false with EFBIG for a longer
// file (nothing of it is kept), or with the read's errno.
bool ReadSmallFile(int fd, std::string *text);
// ReadSmallFile of a regular file that fstat found size bytes long: a file of that size
// takes one read.
bool ReadSmallFile(int fd, std::string *text, off_t size);

// A path that reaches name inside the folder held by dir ("/proc/self/fd/<dir>/<name>"),
// for the calls that take a path: they then work in the folder that was checked, whatever
// is at the folder's name by then.
std::string PathInFolder(int dir, const char *name);

// The last component of a fixed path ("/tmp/ha/x" gives "x").
const char *BaseName(const char *path);

// True when path lies under one of the shared folders of the fixed-path table.
bool IsUnderSharedFolder(const char *path);

}  // namespace kovaha

#endif
