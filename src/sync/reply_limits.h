// SPDX-License-Identifier: LGPL-2.1-or-later
// The bounds on one reply of the sync daemon: its wait limit, over any one line and over
// the whole reply, and the most records one reply may bring.
#ifndef KOVAHA_SYNC_REPLY_LIMITS_H
#define KOVAHA_SYNC_REPLY_LIMITS_H

#include <time.h>

namespace kovaha {

// The channel's wait limit: for the first byte of a reply, for any one drain or line, and
// for the whole reply.
inline constexpr time_t kReplyWaitSeconds = 2;

// The most record lines one reply may bring, far above any real status or event list. A
// daemon announcing more (or a negative count, "read to the end") and sending without end
// would otherwise fill the caller's memory for as long as it kept writing.
inline constexpr int kReplyRecordMax = 65536;

// The end of the channel's wait limit from now, on the monotonic clock. A daemon that keeps
// writing without ever ending a line (or a reply) never makes a read block, so the
// would-block budget alone does not end such a read.
class WaitLimit {
 public:
  WaitLimit() {
    ::clock_gettime(CLOCK_MONOTONIC, &end_);
    end_.tv_sec += kReplyWaitSeconds;
  }
  bool Passed() const {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > end_.tv_sec || (now.tv_sec == end_.tv_sec && now.tv_nsec >= end_.tv_nsec);
  }

 private:
  struct timespec end_;
};

}  // namespace kovaha

#endif
