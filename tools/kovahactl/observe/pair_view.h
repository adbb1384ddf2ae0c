// SPDX-License-Identifier: LGPL-2.1-or-later
// The pair as an operator reads it at a glance: the nodes with their status and role,
// where the chain runs and which node holds each promoted instance, failed operations,
// HA and sync state. The same lines serve the live view and its one-shot form.
#ifndef KOVAHACTL_OBSERVE_PAIR_VIEW_H
#define KOVAHACTL_OBSERVE_PAIR_VIEW_H

#include <string>
#include <vector>

#include "observe/pair_state.h"

namespace kovahactl {

// The view's lines, without the time of the refresh (so that two looks at an unchanged
// pair give the same lines).
std::vector<std::string> PairViewLines(const PairState &state);

// "Last refresh: 2027-01-04 04:56:01 (every 5 s)" for the local time now.
std::string RefreshLine(int intervalSeconds);

}  // namespace kovahactl

#endif
