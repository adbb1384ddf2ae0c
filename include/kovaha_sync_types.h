// SPDX-License-Identifier: LGPL-2.1-or-later
/* Constants of the config-sync client (kovaha_sync.h), for C and C++: the command bytes of
 * the daemon's command pipe and the result codes of the channel and the reports. */
#ifndef KOVAHA_SYNC_TYPES_H
#define KOVAHA_SYNC_TYPES_H

/* Command bytes (raw byte values) of the daemon's command pipe. */
enum {
  SYNC_CMD_STATUS = 1,           /* reply: count line, then status records */
  SYNC_CMD_EVENTS = 2,           /* reply: count line, then event records */
  SYNC_CMD_ABANDONED_EVENTS = 3, /* reply: count line, then abandoned-event records */
  SYNC_CMD_CHECK_CONSISTENCY = 4 /* no reply */
};

/* Result codes of the channel and the reports; 0 is success. */
enum {
  SYNC_ERR_NOT_RUNNING = -2,  /* the daemon's pid file names no live process */
  SYNC_ERR_BUSY = -3,         /* another client holds the client lock */
  SYNC_ERR_DATA_PIPE = -4,    /* the data pipe cannot be opened */
  SYNC_ERR_CMD_PIPE = -5,     /* the command pipe cannot be opened for writing (missing, or no reader) */
  SYNC_ERR_WAIT = -6,         /* waiting on the data pipe failed */
  SYNC_ERR_TIMEOUT = -7,      /* no reply within 2 seconds */
  SYNC_ERR_STALLED = -8,      /* a reply line stayed incomplete too long */
  SYNC_ERR_EOF = -9,          /* the reply ended early, or a read failed */
  SYNC_ERR_LOCK_OPEN = -11,   /* the client lock file cannot be opened or created */
  SYNC_ERR_LOCK_REFUSED = -12 /* the client lock is refused for a reason other than another holder */
};

#endif /* KOVAHA_SYNC_TYPES_H */
