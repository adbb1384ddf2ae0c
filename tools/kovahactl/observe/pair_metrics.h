// SPDX-License-Identifier: LGPL-2.1-or-later
// The pair's state in the Prometheus text exposition format: every series named kovaha_*,
// each family with its HELP and TYPE lines (prometheus-cpp's text serializer). What could
// not be asked is left out, never guessed, and the up series say what could be asked; a
// series whose labels repeat one already written is dropped, so one odd name (two nodes
// configured alike) cannot make the whole page unreadable.
#ifndef KOVAHACTL_OBSERVE_PAIR_METRICS_H
#define KOVAHACTL_OBSERVE_PAIR_METRICS_H

#include <string>

#include "observe/pair_state.h"

namespace kovahactl {

// The page for one look at the pair.
std::string PairMetricsText(const PairState &state);

}  // namespace kovahactl

#endif
