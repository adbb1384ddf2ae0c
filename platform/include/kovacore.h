// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * libkovacore.so.6: the appliance platform library, as far as the HA core relies on it.
 *
 * Key/value files, string hash and list, program execution, process liveness by pid
 * file, the system's host-name lock and a per-thread last-error record. Every call has
 * C linkage. Unless a call says otherwise, results below 0 are failures.
 *
 * Key/value file syntax: one pair per line, `key=value` or `key="value"` (the quotes
 * are not part of the value; blanks around the key are not part of it); a line whose
 * first non-blank character is `#` or `[` holds no pair. Blank lines, comments and any
 * other lines are kept as they are when the file is rewritten. Writes replace a key's line where it stands or
 * append it, go through a temporary file in the same directory and rename(2), and are
 * serialised between processes by an exclusive flock(2) on the file's directory, held
 * across the read-modify-write (readers take no lock: they see the old or the new file
 * whole). A rewritten file keeps its mode (and, for root, its owner); a new one gets
 * mode 0644. A value holding a newline or carriage return is refused, and so is an
 * empty key or one holding "=" or a line break.
 *
 * Section form of KVLIBFileAddSection: a line `[Section]`, then the pairs of the hash,
 * each formatted with the caller's format (key, value), then an empty line; an
 * existing section of that name is replaced where it stands, else the section is
 * appended. A section runs from its header to its first empty line, the next `[...]`
 * line or the end of the file.
 *
 * Calls that take PKVSZHASH * or PKVSZLIST * allocate the hash or list when it is NULL.
 */
#ifndef KOVACORE_H
#define KOVACORE_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVLIB_EXPORT __attribute__((visibility("default")))

/* String list: the item count is readable as list->nCount. */
typedef struct _KVSZLIST {
  int nCount;    /* number of items */
  int nCapacity; /* allocated slots */
  char **ppItems;
} KVSZLIST, *PKVSZLIST;

/* String hash: opaque; keys are unique, values are copies. */
typedef struct _KVSZHASH KVSZHASH, *PKVSZHASH;

/* ---- key/value files ---- */
/* Value of `key` (its first line) into buf (terminated, cut to size-1): 1 found, 0 no
 * such key, -1 error (missing file included). flags is not examined. */
KVLIB_EXPORT int KVLIBFileGetKeyValue(const char *file, const char *key, char *buf, int size, int flags);
/* Sets or adds key, creating the file; format "%s=\"%s\"\n" style or NULL for key=value.
 * 1 written, -1 failure. */
KVLIB_EXPORT int KVLIBFileSetKeyValue(const char *file, const char *key, const char *value, const char *format);
/* Writes every pair of hash in one update; number of pairs (>=1), 0 for an empty hash
 * (nothing written), -1 on failure (no pair written). */
KVLIB_EXPORT int KVLIBFileSetKeys(const char *file, PKVSZHASH hash, int flags, const char *format);
/* Values of the keys in list into *hash; a key ends at the first character of sep (NULL:
 * "="). 1 when at least one was found, 0 none found, -1 error (missing file included). */
KVLIB_EXPORT int KVLIBFileGetKeys(const char *file, PKVSZLIST list, PKVSZHASH *hash, const char *sep);
/* All pairs of the file into *hash (the first line of a key wins); number of pairs, -1
 * on failure. */
KVLIB_EXPORT int KVLIBFileGetPair(const char *file, PKVSZHASH *hash);
/* 1 if key holds exactly value, 0 if not, -1 on error. */
KVLIB_EXPORT int KVLIBFileCheckKeyValue(const char *file, const char *key, const char *value, int flags);
/* 1 if path exists, 0 if not. */
KVLIB_EXPORT int KVLIBFileExist(const char *path);
/* Creates an empty file (mode 0644 less umask) if missing; existing content is kept and a
 * symbolic link at path is refused. 0, or -1 on failure. */
KVLIB_EXPORT int KVLIBFileTouch(const char *path);
/* Writes hash as section `name` (see above); 0, or -1 on failure. */
KVLIB_EXPORT int KVLIBFileAddSection(const char *file, const char *name, PKVSZHASH hash, const char *format);

/* ---- the system's host-name lock ----
 * An exclusive flock on one lock file, held by the process from KVLIBFileLock until
 * KVLIBFileUnlock. lockId: callers pass 0x105 to take and 0x100 to release; it is the only
 * system lock here, so the id is not examined. */
/* Takes the lock, polling up to timeout seconds (one try for 0 or less); 0, or -1 when not
 * taken. Not recursive: a second take by the same process waits like anyone else's. */
KVLIB_EXPORT int KVLIBFileLock(int lockId, int timeout);
/* Releases it; 0, or -1 when it was not held. */
KVLIB_EXPORT int KVLIBFileUnlock(int lockId);

/* ---- string hash and list ---- */
KVLIB_EXPORT PKVSZHASH KVLIBSzHashAlloc(int capacity);
KVLIB_EXPORT PKVSZLIST KVLIBSzListAlloc(int capacity);
KVLIB_EXPORT void KVLIBSzHashFree(PKVSZHASH hash);
KVLIB_EXPORT void KVLIBSzListFree(PKVSZLIST list);
/* Stores copies of key and value (an existing key gets the new value and keeps its
 * place); may move *hash. 0, or -1 on failure. */
KVLIB_EXPORT int KVLIBSzHashSetValue(PKVSZHASH *hash, const char *key, const char *value);
/* The value of key, or NULL. Valid until the hash changes. */
KVLIB_EXPORT const char *KVLIBSzHashGetValue(PKVSZHASH hash, const char *key);
/* Appends every key (in insertion order) to *list; number of keys, -1 on failure. */
KVLIB_EXPORT int KVLIBSzHashEnumKey(PKVSZHASH hash, PKVSZLIST *list);
KVLIB_EXPORT void KVLIBHashRemoveAll(PKVSZHASH hash);
KVLIB_EXPORT void KVLIBSzListRemoveAll(PKVSZLIST list);
/* Appends a copy of s; may move *list. 0, or -1 on failure. */
KVLIB_EXPORT int KVLIBSzListPush(PKVSZLIST *list, const char *s);
/* Item i from 0, or NULL. */
KVLIB_EXPORT const char *KVLIBSzListGet(PKVSZLIST list, int i);

/* ---- strings ---- */
/* Pushes the non-empty fields of s separated by any character of sep; their count, or -1. */
KVLIB_EXPORT int KVLIBStrSep(const char *s, const char *sep, PKVSZLIST *list);
/* Strips surrounding white space (line ends too) in place; the new length. */
KVLIB_EXPORT int KVLIBStrTrimSpace(char *s, int flags);
/* Writes src without surrounding white space into dst (room for strlen(src)+1); its length. */
KVLIB_EXPORT int KVLIBStrTrim(const char *src, char *dst, int flags);

/* ---- program execution ----
 * No shell (posix_spawn). Children get /dev/null as standard input and output, inherit
 * standard error and the environment, start with an empty signal mask and default signal
 * actions, and get no descriptor of this library. The run results: the exit status when
 * the program exited, 128 + the signal number when a signal ended it, -1 when it could
 * not be run or waited. */
/* path with up to four arguments; a NULL ends them. argv[0] is path. */
KVLIB_EXPORT int KVLIBExec(const char *path, const char *a1, const char *a2, const char *a3, const char *a4);
/* argv is NULL-ended, argv[0] is what the program sees as its name. flags is not examined. */
KVLIB_EXPORT int KVLIBExecv(const char *path, const char *const argv[], int flags);
/* Arguments after flags, ended by NULL; argv[0] is path. flags is not examined. */
KVLIB_EXPORT int KVLIBExecl(const char *path, int flags, const char *arg, ...);
/* Runs path with the arguments after mode (ended by NULL; argv[0] is path) and gives
 * its standard output as a stream (mode "r" or "re"; the stream is close-on-exec), or
 * NULL with errno. */
KVLIB_EXPORT FILE *KVLIBPopen(const char *path, const char *mode, ...);
/* Closes the stream, waits for exactly its program and returns its raw wait status, or -1
 * (also for a stream not from KVLIBPopen, which is left open). */
KVLIB_EXPORT int KVLIBPclose(FILE *stream);

/* ---- processes ---- */
/* 1 if the pid file's first line is a positive decimal pid (blanks around it allowed) of a
 * live process (kill(pid, 0) succeeds or fails with EPERM), else 0. */
KVLIB_EXPORT int KVLIBProcAliveByPidFile(const char *pidfile);

/* ---- last error, per thread ----
 * The unit is copied (up to 255 characters); before any record the code and line are 0
 * and the unit "". */
KVLIB_EXPORT void KVLIBErrSetEx(int code, const char *unit, int line);
KVLIB_EXPORT int KVLIBErrGet(void);
KVLIB_EXPORT const char *KVLIBErrorGetFile(void);
KVLIB_EXPORT int KVLIBErrorGetLine(void);

#ifdef __cplusplus
}
#endif

#endif
