// SPDX-License-Identifier: LGPL-2.1-or-later
// Runtime foundation: the call frame (logging, error codes, formatting, the HA-enabled
// test and the priority bracket), operation locks, process and interface-name utilities.
// Its types are declared in kovaha_bool.h and kovaha_frame_types.h, which C shares.
#ifndef KOVAHA_FRAME_H
#define KOVAHA_FRAME_H

#include <stdio.h>

#include <string>

#include "kovaha_bool.h"
#include "kovaha_export.h"
#include "kovaha_frame_types.h"

// ---- call frame ----

// Writes one syslog line (LOG_USER, LOG_PID|LOG_CONS, no identity). The format begins
// with "[HA-%s] %s:%d: " taking the level word, source unit and line.
KOVAHA_EXPORT void __halog(int priority, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats into buf (size bytes); the length written, or -1 when formatting failed or the
// output was cut.
KOVAHA_EXPORT int HASnprintf(char *buf, unsigned int size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Formats into a string of at most 4095 characters.
KOVAHA_EXPORT std::string FormattedString(const char *format, ...) __attribute__((format(printf, 1, 2)));

extern "C" {
// 1 when HA is enabled on this appliance, else 0 (a negative answer is cached in a marker).
KOVAHA_EXPORT int KOVAHAIsRunning(void);
// 1 when HA is enabled and the calling process is a storage web-API process.
KOVAHA_EXPORT int KOVAHAChkIfChangePriority(void);
// Reads the process's nice value, I/O priority and one out-of-memory value; 1 or 0.
KOVAHA_EXPORT int KOVAHAGetPriority(int *nice, int *ioPriority, int *oomScoreAdj, int *oomAdj);
// Sets them; an out-of-memory field of PRIORITY_UNSET is not written.
KOVAHA_EXPORT void KOVAHASetPriority(int nice, unsigned int ioPriority, int oomScoreAdj, int oomAdj);
}

// ---- operation locks ----

// The lock kinds and their files, one row per kind in type order, shared with the
// package's other programs.
KOVAHA_EXPORT extern const HA_FILE_LOCK_ENTRY rgshalckList[HA_FILE_LOCK_COUNT];

// The row of rgshalckList holding type, or -1.
KOVAHA_EXPORT int HAFindLockType(HA_FILE_LOCK_TYPE type);
// Takes the exclusive lock of type, trying retries + 1 times one second apart: 0 with the
// holding stream in *lock, or -1 with *lock null (a stream already there is closed).
KOVAHA_EXPORT int HAFileLock(FILE **lock, HA_FILE_LOCK_TYPE type, unsigned int retries);
// Releases and closes the lock held in *lock and sets it null: 0, or -1 when nothing is held.
KOVAHA_EXPORT int HAFileUnlock(FILE **lock);

// ---- process and interface-name utilities ----

// The kind of the interface called name; HA_IF_TYPE_INVALID for a null or unknown name.
KOVAHA_EXPORT HA_IF_TYPE HAGetInterfaceType(const char *name);
// Kind and number (at most two characters, e.g. 12 for eth123) of name into info: 0, or -1.
KOVAHA_EXPORT int HAGetInterfaceTypeAndIndex(const char *name, HA_IF_NAME_INFO &info);
// The executable path of process pid into buf (at most size bytes, not terminated: pass a
// zeroed buffer): 0, or -1.
KOVAHA_EXPORT int HAProcNameGetByPid(int pid, char *buf, unsigned int size);
// Moves the first line of the file at path into buf (cut to size - 1, terminated) and
// rewrites the file without it (mode 0600); 0, or -1 with the file unchanged.
KOVAHA_EXPORT int FileRemoveFirstLine(const char *path, char *buf, unsigned int size);

extern "C" {
// 1 when the calling process's parent is the appliance's scheduled-task runner, else 0.
KOVAHA_EXPORT int KOVAHAIsRunByKovaschedtask(void);
}

#endif
