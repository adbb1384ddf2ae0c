/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The peer's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * Words: PEER_ONLINE_MARKER, a file that, while it exists, has the monitor show the peer
 * online. */
#include <stdio.h>
#include <unistd.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z10SendAisMsgPvjPKc(void *msg, unsigned int len, const char *file);
int _Z16HASendLogMessagePKc(const char *text);

static int Prepare(void) { return gCallArgc == 1 ? 0 : -1; }

static void CallSendAisMsg(void) {
  char message[] = "HA_TEST payload";
  _Z10SendAisMsgPvjPKc(message, sizeof message - 1, NULL);
}
static void CallSendLogMessage(void) { _Z16HASendLogMessagePKc("a line for the active node"); }
/* The relay asks only an online peer: the monitor says so while the marker is there. */
static void CallLogMessageSend(void) {
  FILE *marker = fopen(gCallArgv[0], "w");
  if (marker != NULL) fclose(marker);
  KOVAHALogMessageSend(1, 2, "an event for the active node", "a user of the storage pair");
  unlink(gCallArgv[0]);
}

static const struct AllocFailureCall kCalls[] = {
    {"SendAisMsg", CallSendAisMsg},
    {"HASendLogMessage", CallSendLogMessage},
    {"KOVAHALogMessageSend", CallLogMessageSend},
};

const struct AllocFailureCalls kPeerCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
