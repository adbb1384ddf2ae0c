// SPDX-License-Identifier: LGPL-2.1-or-later
// Seconds on the monotonic clock, for the bounds and the intervals of a look at the pair:
// a change of the wall clock neither stretches nor cuts them.
#ifndef KOVAHACTL_OBSERVE_MONOTONIC_SECONDS_H
#define KOVAHACTL_OBSERVE_MONOTONIC_SECONDS_H

#include <chrono>

namespace kovahactl {

inline double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace kovahactl

#endif
