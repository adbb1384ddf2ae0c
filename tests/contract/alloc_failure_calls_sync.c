/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The sync client's calls for the C caller whose allocations fail (alloc_failure_caller.h),
 * against the fake sync daemon that alloc_failure_sync_test starts: it answers every
 * request with the same status reply of two records, whatever the command.
 *
 * Order: the calls that need no daemon, then whole conversations that read a reply, then
 * those that only send a command (the daemon's answer to them waits in the data pipe for
 * the next conversation's drain), then the password files. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "alloc_failure_caller.h"
#include "kovaha_bool.h"
#include "kovaha_sync_types.h"

int _Z6ToBoolPc(char *text);
int _Z8ReadLineiPci(int fd, char *buf, int len);
int _Z14SystemSyncExitii(int dataFd, int lockFd);
int _Z7SendCmdcPcjRi(char cmd, char *buf, unsigned int len, int *lockFd);
int _Z11GetDataPipeRi(int *fd);
int _Z14SystemSyncInitcPcjRiS0_S0_(char cmd, char *buf, unsigned int len, int *dataFd, int *count, int *lockFd);
int _Z28HASystemSyncCheckConsistencyv(void);
int _Z21HASystemSyncGenPWFilej(unsigned int n);

static void CallToBool(void) {
  char text[] = "true";
  _Z6ToBoolPc(text);
}
static void CallReadLine(void) {
  int ends[2];
  if (pipe(ends) != 0) return;
  static const char kLine[] = "running:true\n";
  char line[256];
  if (write(ends[1], kLine, sizeof kLine - 1) == (ssize_t)(sizeof kLine - 1))
    _Z8ReadLineiPci(ends[0], line, sizeof line);
  close(ends[0]);
  close(ends[1]);
}
/* Ends a conversation whose lock descriptor it was given: the lock file is removed. */
static void CallSystemSyncExit(void) {
  int lockFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (lockFd >= 0) _Z14SystemSyncExitii(-1, lockFd);
}
/* Reads what the reply announces and ends the conversation. */
static void ReadRecordsAndExit(int dataFd, int count, int lockFd) {
  char line[256];
  for (int i = 0; i < count && _Z8ReadLineiPci(dataFd, line, sizeof line) == 0; ++i) {
  }
  _Z14SystemSyncExitii(dataFd, lockFd);
}
/* A conversation of its steps one by one: the reply is awaited only once the command went. */
static void CallGetDataPipe(void) {
  char line[256];
  int dataFd = -1, lockFd = -1;
  if (_Z7SendCmdcPcjRi(SYNC_CMD_STATUS, line, sizeof line, &lockFd) == 0 && _Z11GetDataPipeRi(&dataFd) == 0 &&
      _Z8ReadLineiPci(dataFd, line, sizeof line) == 0)
    ReadRecordsAndExit(dataFd, 2, lockFd);
  else
    _Z14SystemSyncExitii(dataFd, lockFd);
}
static void CallSystemSyncInit(void) {
  char line[256];
  int dataFd = -1, lockFd = -1, count = 0;
  _Z14SystemSyncInitcPcjRiS0_S0_(SYNC_CMD_STATUS, line, sizeof line, &dataFd, &count, &lockFd);
  ReadRecordsAndExit(dataFd, count, lockFd);
}
static void CallSendCmd(void) {
  char scratch[256];
  int lockFd = -1;
  _Z7SendCmdcPcjRi(SYNC_CMD_CHECK_CONSISTENCY, scratch, sizeof scratch, &lockFd);
  _Z14SystemSyncExitii(-1, lockFd);
}
static void CallCheckConsistency(void) { _Z28HASystemSyncCheckConsistencyv(); }
static void CallGenPWFile(void) { _Z21HASystemSyncGenPWFilej(4294967295u); }

static const struct AllocFailureCall kCalls[] = {
    {"ToBool", CallToBool},
    {"ReadLine", CallReadLine},
    {"SystemSyncExit", CallSystemSyncExit},
    {"GetDataPipe", CallGetDataPipe},
    {"SystemSyncInit", CallSystemSyncInit},
    {"SendCmd", CallSendCmd},
    {"HASystemSyncCheckConsistency", CallCheckConsistency},
    {"HASystemSyncGenPWFile", CallGenPWFile},
};

const struct AllocFailureCalls kSyncCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
