/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The frame's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * Words: LINES_FILE, a file of many lines for FileRemoveFirstLine. The calls that only
 * read come first; those that change the process's priorities or files come last. */
#include <stdio.h>
#include <unistd.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

/* The declared name has to match the C++ symbol letter for letter: here 7 is the length of
   `__halog`, then `i` is int, `PKc` is const char * and `z` the variable arguments. The return
   type is not part of the symbol, so the linker cannot catch a wrong one. */
void _Z7__halogiPKcz(int priority, const char *format, ...);
int _Z10HASnprintfPcjPKcz(char *buf, unsigned int size, const char *format, ...);
int _Z14HAFindLockType17HA_FILE_LOCK_TYPE(int type);
int _Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(FILE **lock, int type, unsigned int retries);
int _Z12HAFileUnlockPP8_IO_FILE(FILE **lock);
int _Z18HAGetInterfaceTypePKc(const char *name);
int _Z26HAGetInterfaceTypeAndIndexPKcR15HA_IF_NAME_INFO(const char *name, HA_IF_NAME_INFO *info);
int _Z18HAProcNameGetByPidiPcj(int pid, char *buf, unsigned int size);
int _Z19FileRemoveFirstLinePKcPcj(const char *path, char *buf, unsigned int size);

/* A nonzero result ends the caller with status 2 before any call, so the entries that use
   gCallArgv[0] need no check of their own. */
static int Prepare(void) { return gCallArgc == 1 ? 0 : -1; }

static void CallIsRunning(void) { KOVAHAIsRunning(); }
static void CallChkIfChangePriority(void) { KOVAHAChkIfChangePriority(); }
static void CallGetPriority(void) {
  int nice, ioPriority, oomScoreAdj = PRIORITY_UNSET, oomAdj = PRIORITY_UNSET;
  KOVAHAGetPriority(&nice, &ioPriority, &oomScoreAdj, &oomAdj);
}
static void CallHalog(void) {
  _Z7__halogiPKcz(6, "[HA-%s] %s:%d: %s", "INFO", "alloc_failure", __LINE__, "a line of the frame's calls");
}
static void CallSnprintf(void) {
  /* Ample room: with pid 12345 the text is 15 characters and its terminator. */
  char text[64];
  _Z10HASnprintfPcjPKcz(text, sizeof text, "/proc/%d/exe", (int)getpid());
}
static void CallFindLockType(void) { _Z14HAFindLockType17HA_FILE_LOCK_TYPE(HA_LOCK_HB_OPERATION); }
static void CallInterfaceType(void) { _Z18HAGetInterfaceTypePKc("ovs_bond0"); }
static void CallInterfaceTypeAndIndex(void) {
  HA_IF_NAME_INFO info;
  _Z26HAGetInterfaceTypeAndIndexPKcR15HA_IF_NAME_INFO("ovs_bond12", &info);
}
static void CallProcNameGetByPid(void) {
  /* Zeroed and passed as 1023 bytes, so the last byte stays a terminator. */
  char exe[1024] = {0};
  _Z18HAProcNameGetByPidiPcj((int)getpid(), exe, sizeof exe - 1);
}
static void CallIsRunByKovaschedtask(void) { KOVAHAIsRunByKovaschedtask(); }
/* Writes back the priorities as they are, so that the calls after it run as before. */
static void CallSetPriority(void) {
  int nice, ioPriority, oomScoreAdj = PRIORITY_UNSET, oomAdj = PRIORITY_UNSET;
  /* Only a result of 1 leads to the write: after a failed read, nice and ioPriority may still be
     uninitialized. */
  if (KOVAHAGetPriority(&nice, &ioPriority, &oomScoreAdj, &oomAdj) == 1)
    KOVAHASetPriority(nice, (unsigned int)ioPriority, oomScoreAdj, oomAdj);
}
static void CallFileLock(void) {
  FILE *lock = NULL;
  /* Released within the same run, so that the next repeat does not meet a lock still held by this
     one. */
  if (_Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(&lock, HA_LOCK_CRM_OPERATION, 0) == 0)
    _Z12HAFileUnlockPP8_IO_FILE(&lock);
}
/* Any stream serves: releasing a lock that is not held succeeds. */
static void CallFileUnlock(void) {
  /* fopen allocates its stream through the same failing malloc, so the first run hands the unlock
     a null stream. */
  FILE *stream = fopen(gCallArgv[0], "re");
  _Z12HAFileUnlockPP8_IO_FILE(&stream);
}
/* Repeats share one file, and each may take a line: a call with 3 allocations runs 4 times. */
static void CallRemoveFirstLine(void) {
  char line[64];
  _Z19FileRemoveFirstLinePKcPcj(gCallArgv[0], line, sizeof line);
}

/* The caller runs the entries from top to bottom, and --only and --except match these names
   exactly. */
static const struct AllocFailureCall kCalls[] = {
    {"KOVAHAIsRunning", CallIsRunning},
    {"KOVAHAChkIfChangePriority", CallChkIfChangePriority},
    {"KOVAHAGetPriority", CallGetPriority},
    {"__halog", CallHalog},
    {"HASnprintf", CallSnprintf},
    {"HAFindLockType", CallFindLockType},
    {"HAGetInterfaceType", CallInterfaceType},
    {"HAGetInterfaceTypeAndIndex", CallInterfaceTypeAndIndex},
    {"HAProcNameGetByPid", CallProcNameGetByPid},
    {"KOVAHAIsRunByKovaschedtask", CallIsRunByKovaschedtask},
    {"KOVAHASetPriority", CallSetPriority},
    {"HAFileLock", CallFileLock},
    {"HAFileUnlock", CallFileUnlock},
    {"FileRemoveFirstLine", CallRemoveFirstLine},
};

/* The macro takes the count from the array's size, so a new entry needs no other change. */
const struct AllocFailureCalls kFrameCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
