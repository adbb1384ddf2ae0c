/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The frame's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * Words: LINES_FILE, a file of many lines for FileRemoveFirstLine. */
#include <stdio.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(FILE **lock, int type, unsigned int retries);
int _Z12HAFileUnlockPP8_IO_FILE(FILE **lock);
int _Z19FileRemoveFirstLinePKcPcj(const char *path, char *buf, unsigned int size);

static int Prepare(void) { return gCallArgc == 1 ? 0 : -1; }

static void CallFileLock(void) {
  FILE *lock = NULL;
  if (_Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(&lock, HA_LOCK_CRM_OPERATION, 0) == 0)
    _Z12HAFileUnlockPP8_IO_FILE(&lock);
}
static void CallRemoveFirstLine(void) {
  char line[64];
  _Z19FileRemoveFirstLinePKcPcj(gCallArgv[0], line, sizeof line);
}

static const struct AllocFailureCall kCalls[] = {
    {"HAFileLock", CallFileLock},
    {"FileRemoveFirstLine", CallRemoveFirstLine},
};

const struct AllocFailureCalls kFrameCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
