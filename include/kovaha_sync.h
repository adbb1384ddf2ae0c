// SPDX-License-Identifier: LGPL-2.1-or-later
// Config-sync daemon client: the command channel, rsync password files, status and event
// reports. Its command bytes and result codes are declared in kovaha_sync_types.h.
//
// A conversation with the daemon: SystemSyncInit (or SendCmd alone for the consistency
// check), then ReadLine once per announced record line, then SystemSyncExit with both
// descriptors whatever happened before. Callers start with both descriptors at -1. Only
// one client talks to the daemon at a time; a second one is turned away at once (-3).
#ifndef KOVAHA_SYNC_H
#define KOVAHA_SYNC_H

#include <map>
#include <string>
#include <vector>

#include "kovaha_export.h"
#include "kovaha_sync_types.h"

// ---- command channel ----
//
// A call that runs out of memory on the way answers -1 with errno ENOMEM, a value none of
// the channel's codes takes.

// Reads one reply line from fd into buf (len bytes), without its newline and terminated;
// a line longer than buf is cut. A line longer than the 255-byte line limit keeps its
// first 255 bytes and the rest of it is read and dropped. 0, -8 or -9.
KOVAHA_EXPORT int ReadLine(int fd, char *buf, int len);
// Opens the data pipe for reading into fd (-1 when the open failed) and waits up to 2
// seconds for the reply. 0, -4, -6 or -7; fd stays open until SystemSyncExit.
KOVAHA_EXPORT int GetDataPipe(int &fd);
// Checks the daemon, takes the client lock into lockFd (left alone on every failure before
// that), drains stale reply data through buf (len bytes) and writes the command byte.
// 0, -2, -3, -4, -5, -11 or -12.
KOVAHA_EXPORT int SendCmd(char cmd, char *buf, unsigned int len, int &lockFd);
// One request up to its count line: SendCmd, GetDataPipe, ReadLine into buf; count is set
// from the count line on success. The first failing step's code is returned.
KOVAHA_EXPORT int SystemSyncInit(char cmd, char *buf, unsigned int len, int &dataFd, int &count, int &lockFd);
// Ends a conversation: closes dataFd, releases the lock and removes the lock file when
// lockFd is held. The result of removing the lock file (0 or -1), 0 when no lock was held.
KOVAHA_EXPORT int SystemSyncExit(int dataFd, int lockFd);
// 1 when s is exactly "true" (case-sensitive), else 0.
KOVAHA_EXPORT int ToBool(char *s);
// Asks the daemon for a consistency check (no reply is read); the result of SendCmd.
KOVAHA_EXPORT int HASystemSyncCheckConsistency();
// Writes n as the rsync client password and as root's entry of the rsync daemon's secrets
// file, both mode 0600 with no newline. 0, or -1 on any failure.
KOVAHA_EXPORT int HASystemSyncGenPWFile(unsigned int n);

// ---- status and event reports ----

// One event reported by the daemon: a record line split at its first colon.
class LsyncdEvent {
 public:
  KOVAHA_EXPORT ~LsyncdEvent();

  std::string key;    // the text before the first colon
  std::string value;  // the rest of the line, further colons included
};

// The daemon's status: each named item with its truth value, and the error descriptions.
struct LsyncdStatus {
  std::map<std::string, bool> states;   // item -> value was exactly "true"
  std::vector<std::string> errorDescs;  // values of the "error desc" records, in arrival order
};

// One conversation with command cmd (its low 8 bits); appends one event per record line
// to events. 0, a channel code, or -1 when storing a record ran out of memory.
KOVAHA_EXPORT int HASystemSyncGetComm(std::vector<LsyncdEvent> &events, int cmd);
// The daemon's events, appended to events.
KOVAHA_EXPORT int HASystemSyncGetEvents(std::vector<LsyncdEvent> &events);
// The daemon's abandoned events, appended to events.
KOVAHA_EXPORT int HASystemSyncGetAbondonedEvents(std::vector<LsyncdEvent> &events);
// The daemon's status, added to status; a repeated item keeps its last value.
KOVAHA_EXPORT int HASystemSyncGetStatus(LsyncdStatus &status);

#endif
