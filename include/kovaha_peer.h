// SPDX-License-Identifier: LGPL-2.1-or-later
// Peer messaging: the peer message transport, the log relay, remote storage commands and
// space markers. Its types are declared in kovaha_peer_types.h, which C shares.
#ifndef KOVAHA_PEER_H
#define KOVAHA_PEER_H

#include "kovaha_export.h"
#include "kovaha_peer_types.h"

// ---- message transport ----
// A peer message is an 8-character space-padded tag and its payload, at most 1023 bytes,
// handed to the node tool for the host named by HA_CONF_REMOTE_HOST.

// Sends the first min(len, 1023) bytes of msg (a NUL ends them early). With file null the
// bytes are the text; otherwise they become a new first line of that existing file and the
// text is "-fIlE-:" and the path. 0 when the tool was run (whatever its exit status), -1 on
// any failure; a failed rewrite leaves the file as it was.
KOVAHA_EXPORT int SendAisMsg(void *msg, unsigned int len, const char *file);

// ---- log relay ----

// Sends the "LOGREQ  " message in file mode with file: 1 sent, 0 not.
KOVAHA_EXPORT int HASendLogMessage(const char *file);

extern "C" {
// Has the other node record a log entry: writes the request file, sends it and waits up to
// about 11 seconds for the answer file. 0 when an answer came (a "FAIL    " answer is only
// logged), -1 otherwise; both files are gone and the log-send lock released afterwards.
KOVAHA_EXPORT int KOVAHALogMessageSend(int logClass, int logType, const char *event, const char *user);
}

// ---- remote storage commands and markers ----

extern "C" {
// Asks the other node for a disk S.M.A.R.T. test ("SMARTEST" + arg, arg under 1024
// characters): 0 sent, -1 failed.
KOVAHA_EXPORT int KOVAHASmartRemoteRun(const char *arg);
// Asks the other node to set its system partition ("SYNCMD01"): 0 sent, -1 failed.
KOVAHA_EXPORT int KOVAHASetRemoteSysPart(void);
// Asks the other node to trim the SSDs of a space ("SSD_TRIM" + spacePath, under 1024
// characters): 0 sent, -1 failed.
KOVAHA_EXPORT int KOVAHASSDRemoteTrim(const char *spacePath);
// Writes the space-expansion marker anew, naming space under "expandSpace" in its
// "Information" section: 0, or -1.
KOVAHA_EXPORT int HASpaceExpandResizePre(const char *space);
}

// Records role 1 or 2 (creates its marker, then removes the other one): 0, or -1.
KOVAHA_EXPORT int HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE role);
// The recorded role; primary when both markers are there.
KOVAHA_EXPORT FAKE_DRBD_ROLE HANoSpaceFakeDRBDRoleGet();
// Removes both markers; the result of removing the secondary one (0 removed, -1 not).
KOVAHA_EXPORT int HANoSpaceFakeDRBDRoleClear();

#endif
