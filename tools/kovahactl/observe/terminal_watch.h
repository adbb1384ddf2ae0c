// SPDX-License-Identifier: LGPL-2.1-or-later
// The live view of the pair: looked at every interval and redrawn in place (ncurses sends
// the terminal only what changed, as crm_mon's interactive mode does), until q or Ctrl-C;
// the terminal is restored on the way out. Not on a terminal it prints one view and ends.
#ifndef KOVAHACTL_OBSERVE_TERMINAL_WATCH_H
#define KOVAHACTL_OBSERVE_TERMINAL_WATCH_H

namespace kovahactl {

inline constexpr int kWatchDefaultSeconds = 5;

// Runs the view; 0 when it ended on q, Ctrl-C (SIGINT) or SIGTERM, or after the one view
// off a terminal; 2 when the terminal could not be set up.
int WatchPair(int intervalSeconds);

}  // namespace kovahactl

#endif
