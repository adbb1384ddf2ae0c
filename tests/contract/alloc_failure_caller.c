/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* A plain C caller of the library whose allocations fail on purpose: for each entry point
 * it makes the first allocation of a call fail, then the second, and so on, until a call
 * makes fewer allocations than the one set to fail. An exception that leaves the library
 * cannot be caught in C and aborts the process; so does a null pointer used unchecked. The
 * test around it (alloc_failure_test.cpp) prepares the sandbox and wants exit status 0.
 *
 * The C++ entry points are called by their exported (mangled) names, which are plain
 * identifiers to C, with the C types of their parameters: enumerations and BOOL are ints.
 *
 * Usage: alloc_failure_caller LINES_FILE   (a file of many lines for FileRemoveFirstLine) */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kovaha_bool.h"
#include "kovaha_c.h"
#include "kovaha_crm_types.h"

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *p, size_t size);

/* ---- allocations that fail on purpose ---- */

static int armed;
static unsigned long seen;   /* allocations since the call was armed */
static unsigned long failAt; /* the one that fails */

static int FailsNow(void) { return armed && ++seen == failAt; }

void *malloc(size_t size) { return FailsNow() ? NULL : __libc_malloc(size); }
void *calloc(size_t count, size_t size) { return FailsNow() ? NULL : __libc_calloc(count, size); }
void *realloc(void *p, size_t size) { return FailsNow() ? NULL : __libc_realloc(p, size); }

/* The library's waits of whole seconds return at once; its polls then end in milliseconds. */
unsigned int sleep(unsigned int seconds) {
  (void)seconds;
  return 0;
}

/* ---- the C++ entry points, by their exported names ---- */

int _Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(FILE **lock, int type, unsigned int retries);
int _Z12HAFileUnlockPP8_IO_FILE(FILE **lock);
int _Z19FileRemoveFirstLinePKcPcj(const char *path, char *buf, unsigned int size);
int _Z15HAConfStructGetP14HA_CONF_STRUCT(void *conf);
int _Z15HAConfStructSetPK14HA_CONF_STRUCT(const void *conf);
int _Z15KOVAHAResetConfv(void);
int _Z15HANodeStatusGet15_tag_NODE_TYPE_(int node);
int _Z11HAStatusGetv(void);
int _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(int node);
int _Z24HACrmIsResourceRunningAtPKcS0_(const char *host, const char *resource);
int _Z25HACrmIsResourceConfiguredPKc(const char *resource);
int _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(int add, int node, int type);
int _Z14HACrmConfReset4BOOL(int full);
int _Z13HACrmConfInit4BOOL(int full);
int _Z14HACrmRestartIPv(void);
int _Z17HACrmRemoveRemotePKc(const char *arg);
int _Z13HAEnvPathInitv(void);
int _Z10SendAisMsgPvjPKc(void *msg, unsigned int len, const char *file);
int _Z16HASendLogMessagePKc(const char *text);

/* ---- the calls ---- */

static const char *linesFile;
static const char *peerOnlineMarker; /* while it exists, the monitor shows the peer online */
/* Room for the whole-configuration record, whatever its size in this version. */
static union {
  long double alignment;
  char bytes[1 << 16];
} record;

static void CallFileLock(void) {
  FILE *lock = NULL;
  if (_Z10HAFileLockPP8_IO_FILE17HA_FILE_LOCK_TYPEj(&lock, HA_LOCK_CRM_OPERATION, 0) == 0)
    _Z12HAFileUnlockPP8_IO_FILE(&lock);
}
static void CallRemoveFirstLine(void) {
  char line[64];
  _Z19FileRemoveFirstLinePKcPcj(linesFile, line, sizeof line);
}
static void CallConfStructSet(void) { _Z15HAConfStructSetPK14HA_CONF_STRUCT(record.bytes); }
static void CallResetConf(void) { _Z15KOVAHAResetConfv(); }
static void CallGetConf(void) {
  char value[1024];
  KOVAHAGetConf(HA_CONF_HOST0, 0, value, sizeof value);
}
static void CallSetConf(void) { KOVAHASetConf(HA_CONF_REMOTE_HOST, 0, "nodeB-of-the-storage-pair"); }
static void CallNodeStatus(void) { _Z15HANodeStatusGet15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallStatus(void) { _Z11HAStatusGetv(); }
static void CallRoleType(void) { _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(NODE_TYPE_LOCAL); }
static void CallRole(void) { KOVAHANodeRoleGet(); }
static void CallRunningAt(void) { _Z24HACrmIsResourceRunningAtPKcS0_("nodeA-of-the-storage-pair", "DUMMY_END"); }
static void CallConfigured(void) { _Z25HACrmIsResourceConfiguredPKc("IP"); }
static void CallSetConstraint(void) {
  _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(TRUE, NODE_TYPE_REMOTE,
                                                                          CRM_CONSTRAINT_SYNC_DONE);
}
static void CallConfReset(void) { _Z14HACrmConfReset4BOOL(0); }
static void CallConfInit(void) { _Z13HACrmConfInit4BOOL(0); }
static void CallRestartIp(void) { _Z14HACrmRestartIPv(); }
static void CallRemoveRemote(void) { _Z17HACrmRemoveRemotePKc("unbound by the test"); }
static void CallSetIfConf(void) { KOVAHASetIFConfInfo("eth1", "192.0.2.1", "255.255.255.0", 1); }
static void CallNetinfo(void) {
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
}
static void CallEnvPathInit(void) { _Z13HAEnvPathInitv(); }
static void CallDlInit(void) {
  if (KOVAHADlInit() == 0) KOVAHADlClose();
}
static void CallSendAisMsg(void) {
  char message[] = "HA_TEST payload";
  _Z10SendAisMsgPvjPKc(message, sizeof message - 1, NULL);
}
static void CallSendLogMessage(void) { _Z16HASendLogMessagePKc("a line for the active node"); }
/* The relay asks only an online peer: the monitor says so while the marker is there. */
static void CallLogMessageSend(void) {
  FILE *marker = fopen(peerOnlineMarker, "w");
  if (marker != NULL) fclose(marker);
  KOVAHALogMessageSend(1, 2, "an event for the active node", "a user of the storage pair");
  unlink(peerOnlineMarker);
}

struct Entry {
  const char *name;
  void (*call)(void);
};
/* The calls that change the configuration come last, so that every call before them works
 * on the pair as the test set it up; KOVAHAResetConf, which empties it, is the very last. */
static const struct Entry kEntries[] = {
    {"HAFileLock", CallFileLock},
    {"FileRemoveFirstLine", CallRemoveFirstLine},
    {"KOVAHAGetConf", CallGetConf},
    {"HANodeStatusGet", CallNodeStatus},
    {"HAStatusGet", CallStatus},
    {"HANodeRoleTypeGet", CallRoleType},
    {"KOVAHANodeRoleGet", CallRole},
    {"HACrmIsResourceRunningAt", CallRunningAt},
    {"HACrmIsResourceConfigured", CallConfigured},
    {"HACrmSetConstraintOnNode", CallSetConstraint},
    {"HACrmConfReset", CallConfReset},
    {"HACrmConfInit", CallConfInit},
    {"HACrmRestartIP", CallRestartIp},
    {"HACrmRemoveRemote", CallRemoveRemote},
    {"KOVAHAGetHANetinfo", CallNetinfo},
    {"HAEnvPathInit", CallEnvPathInit},
    {"KOVAHADlInit", CallDlInit},
    {"SendAisMsg", CallSendAisMsg},
    {"HASendLogMessage", CallSendLogMessage},
    {"KOVAHALogMessageSend", CallLogMessageSend},
    {"KOVAHASetConf", CallSetConf},
    {"KOVAHASetIFConfInfo", CallSetIfConf},
    {"HAConfStructSet", CallConfStructSet},
    {"KOVAHAResetConf", CallResetConf},
};

/* A call that makes more allocations than this is taken for one that never ends. */
enum { kMaxAllocationsPerCall = 20000 };

static const char *current = "(set-up)";

/* Names the call that died, with async-signal-safe writes only, then dies of the signal. */
static void OnFatalSignal(int sig) {
  char number[24];
  int i = (int)sizeof number;
  unsigned long n = failAt;
  do {
    number[--i] = (char)('0' + n % 10);
    n /= 10;
  } while (n != 0 && i > 0);
  static const char kPrefix[] = "alloc_failure_caller: died in ";
  static const char kMiddle[] = " with allocation ";
  static const char kSuffix[] = " failing\n";
  (void)!write(2, kPrefix, sizeof kPrefix - 1);
  (void)!write(2, current, strlen(current));
  (void)!write(2, kMiddle, sizeof kMiddle - 1);
  (void)!write(2, number + i, sizeof number - (size_t)i);
  (void)!write(2, kSuffix, sizeof kSuffix - 1);
  signal(sig, SIG_DFL);
  raise(sig);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LINES_FILE PEER_ONLINE_MARKER\n", argv[0]);
    return 2;
  }
  linesFile = argv[1];
  peerOnlineMarker = argv[2];
  signal(SIGABRT, OnFatalSignal);
  signal(SIGSEGV, OnFatalSignal);
  signal(SIGBUS, OnFatalSignal);
  if (_Z15HAConfStructGetP14HA_CONF_STRUCT(record.bytes) != 0) {
    fprintf(stderr, "alloc_failure_caller: the sandbox's configuration cannot be read\n");
    return 2;
  }
  for (size_t e = 0; e < sizeof kEntries / sizeof kEntries[0]; ++e) {
    current = kEntries[e].name;
    unsigned long n;
    for (n = 1; n <= kMaxAllocationsPerCall; ++n) {
      seen = 0;
      failAt = n;
      armed = 1;
      kEntries[e].call();
      armed = 0;
      if (seen < n) break; /* the call got through with every allocation it asked for */
    }
    if (n > kMaxAllocationsPerCall) {
      fprintf(stderr, "alloc_failure_caller: %s makes more than %d allocations\n", current, kMaxAllocationsPerCall);
      return 1;
    }
    printf("%s: %lu allocations, each seen failing\n", current, n - 1);
  }
  return 0;
}
