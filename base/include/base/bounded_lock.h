// SPDX-License-Identifier: LGPL-2.1-or-later
// Taking an exclusive flock on a lock file, or an open-file lock on a file, within a bound.
//
// A holder that is stopped or hung must not keep the next caller waiting for ever, so the
// lock is polled (LOCK_NB) until the bound has passed. The polls wait with nanosleep, a
// millisecond first and longer after: a rewrite holds its lock for milliseconds, and
// whole-second sleep(3) is the callers' own.
//
// A lock counts only on the file that is at the lock's name while it is held: a lock taken
// on a file that was unlinked or renamed over in between keeps out nobody, since the next
// taker opens what is at the name now. So once the lock is held the name is looked at
// again, and the open and the lock are repeated while it names another file.
#ifndef KOVAHA_BASE_BOUNDED_LOCK_H
#define KOVAHA_BASE_BOUNDED_LOCK_H

#include <sys/types.h>

#include "base/unique_fd.h"

namespace kovaha {

// Polls for an exclusive flock on fd until seconds have passed (one try for 0): false with
// ETIMEDOUT at the bound, or with flock's errno.
bool FlockWithin(int fd, int seconds);

// Polls for an open-file lock (F_OFD_SETLK) of type (F_RDLCK, F_WRLCK) on the whole of fd
// until seconds have passed: false with ETIMEDOUT at the bound, or with fcntl's errno.
bool OpenFileLockWithin(int fd, short type, int seconds);

// Opens the lock file name in the folder dir (created with exactly mode when missing, by
// the rule of base/trusted_file.h) and takes its exclusive lock. The bound is on one
// holder, not on the whole wait: its holders write the lock file as they go (many writers
// take turns for longer than seconds, and a poll is no fair queue), so each change of the
// file starts the seconds again, and only a holder that keeps it unchanged for seconds (a
// stopped or hung one) ends the wait. The descriptor holding the lock of the file now at
// name, or an invalid one with errno (ETIMEDOUT at the bound).
UniqueFd LockFileWithin(int dir, const char *name, mode_t mode, int seconds);

}  // namespace kovaha

#endif
