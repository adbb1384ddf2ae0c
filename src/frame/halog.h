// SPDX-License-Identifier: LGPL-2.1-or-later
// Logging and error-record helpers of the library's own sources.
//
// Each source file names its source unit once, before using these macros:
//   static constexpr char kLogUnit[] = "ha";
// Messages are the system's texts; the prefix "[HA-<level>] <unit>:<line>: " is added here.
#ifndef KOVAHA_FRAME_HALOG_H
#define KOVAHA_FRAME_HALOG_H

#include <string.h>
#include <syslog.h>

#include "kovacore.h"
#include "kovaha_frame.h"

#define HA_LOG(priority, word, fmt, ...) \
  __halog((priority), "[HA-%s] %s:%d: " fmt, (word), kLogUnit, __LINE__, ##__VA_ARGS__)
#define HA_LOG_ERR(fmt, ...) HA_LOG(LOG_ERR, "ERROR", fmt, ##__VA_ARGS__)
#define HA_LOG_WARN(fmt, ...) HA_LOG(LOG_WARNING, "WARN", fmt, ##__VA_ARGS__)
#define HA_LOG_NOTICE(fmt, ...) HA_LOG(LOG_NOTICE, "NOTICE", fmt, ##__VA_ARGS__)
#define HA_LOG_INFO(fmt, ...) HA_LOG(LOG_INFO, "INFO", fmt, ##__VA_ARGS__)
#define HA_LOG_DEBUG(fmt, ...) HA_LOG(LOG_DEBUG, "DEBUG", fmt, ##__VA_ARGS__)

// The generic parameter message: the system's text for an errno value (EINVAL for a bad
// argument, ENOMEM for a failed allocation, ENOBUFS for output that did not fit).
#define HA_LOG_ERRNO_TEXT(err) HA_LOG_ERR("%s", strerror(err))

// A path under a folder others can write where something that is not ours stays, so the
// call cannot go on: its log line names the path.
#define HA_LOG_NOT_OURS(path) HA_LOG_ERR("%s is not ours: refused", (path))

// Records a failure in the platform's last-error record with this source position.
#define HA_ERR_SET(code) KVLIBErrSetEx((code), kLogUnit, __LINE__)

// Appends the last-error record to a message: HA_LOG_ERR("Failed." HA_LAST_ERR_FMT, HA_LAST_ERR_ARGS).
#define HA_LAST_ERR_FMT "[0x%04X %s:%d]"
#define HA_LAST_ERR_ARGS KVLIBErrGet(), KVLIBErrorGetFile(), KVLIBErrorGetLine()

#endif
