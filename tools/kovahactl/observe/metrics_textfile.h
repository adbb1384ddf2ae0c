// SPDX-License-Identifier: LGPL-2.1-or-later
// The page for node_exporter's textfile collector: DIR/kovaha.prom, replaced whole through a
// temporary file in DIR and a rename, so the collector never reads a partial page. The
// temporary name does not end in .prom (the collector reads only those) and is removed on
// every failure, so nothing else is left in DIR.
#ifndef KOVAHACTL_OBSERVE_METRICS_TEXTFILE_H
#define KOVAHACTL_OBSERVE_METRICS_TEXTFILE_H

#include <string>

namespace kovahactl {

inline constexpr char kMetricsTextfileName[] = "kovaha.prom";

// Writes page to dir/kovaha.prom, readable by everyone (the collector runs as its own
// user). 0, or the errno value of the step that failed (*step names it).
int WriteMetricsTextfile(const std::string &dir, const std::string &page, const char **step);

}  // namespace kovahactl

#endif
