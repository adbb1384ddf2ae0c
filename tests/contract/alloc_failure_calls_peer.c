/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The peer's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * Words: PEER_ONLINE_MARKER, a file that, while it exists, has the monitor show the peer
 * online; LOG_FILE, a file of lines for the active node.
 *
 * Order: the role is read while no role marker is there (so both are looked for), then the
 * messages to the peer, then the calls that change the markers under /tmp/ha/. */
#include <stdio.h>
#include <unistd.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"
#include "kovaha_peer_types.h"

int _Z10SendAisMsgPvjPKc(void *msg, unsigned int len, const char *file);
int _Z16HASendLogMessagePKc(const char *text);
int _Z24HANoSpaceFakeDRBDRoleGetv(void);
int _Z24HANoSpaceFakeDRBDRoleSet14FAKE_DRBD_ROLE(int role);
int _Z26HANoSpaceFakeDRBDRoleClearv(void);

/* The marker must be possible to make, or the relay would stop at the peer's status, and
 * the log file there to be sent. */
static int Prepare(void) {
  if (gCallArgc != 2 || access(gCallArgv[1], R_OK | W_OK) != 0) return -1;
  FILE *marker = fopen(gCallArgv[0], "w");
  if (marker == NULL) return -1;
  fclose(marker);
  return unlink(gCallArgv[0]);
}

static void CallFakeDrbdRoleGet(void) { _Z24HANoSpaceFakeDRBDRoleGetv(); }
static void CallSendAisMsg(void) {
  char message[] = "HA_TEST payload";
  _Z10SendAisMsgPvjPKc(message, sizeof message - 1, NULL);
}
static void CallSendLogMessage(void) { _Z16HASendLogMessagePKc(gCallArgv[1]); }
/* The relay asks only an online peer: the monitor says so while the marker is there. */
static void CallLogMessageSend(void) {
  FILE *marker = fopen(gCallArgv[0], "w");
  if (marker != NULL) fclose(marker);
  KOVAHALogMessageSend(1, 2, "an event for the active node", "a user of the storage pair");
  unlink(gCallArgv[0]);
}
static void CallSmartRemoteRun(void) { KOVAHASmartRemoteRun("/dev/sda of the storage pair"); }
static void CallSetRemoteSysPart(void) { KOVAHASetRemoteSysPart(); }
static void CallSsdRemoteTrim(void) { KOVAHASSDRemoteTrim("/share/a space of the storage pair"); }
static void CallSpaceExpandResizePre(void) { HASpaceExpandResizePre("a space of the storage pair"); }
static void CallFakeDrbdRoleSet(void) { _Z24HANoSpaceFakeDRBDRoleSet14FAKE_DRBD_ROLE(FAKE_DRBD_ROLE_PRIMARY); }
static void CallFakeDrbdRoleClear(void) { _Z26HANoSpaceFakeDRBDRoleClearv(); }

static const struct AllocFailureCall kCalls[] = {
    /* the role, read while no marker is there */
    {"HANoSpaceFakeDRBDRoleGet", CallFakeDrbdRoleGet},
    /* messages to the peer */
    {"SendAisMsg", CallSendAisMsg},
    {"HASendLogMessage", CallSendLogMessage},
    {"KOVAHALogMessageSend", CallLogMessageSend},
    {"KOVAHASmartRemoteRun", CallSmartRemoteRun},
    {"KOVAHASetRemoteSysPart", CallSetRemoteSysPart},
    {"KOVAHASSDRemoteTrim", CallSsdRemoteTrim},
    /* the markers, changed */
    {"HASpaceExpandResizePre", CallSpaceExpandResizePre},
    {"HANoSpaceFakeDRBDRoleSet", CallFakeDrbdRoleSet},
    {"HANoSpaceFakeDRBDRoleClear", CallFakeDrbdRoleClear},
};

const struct AllocFailureCalls kPeerCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
