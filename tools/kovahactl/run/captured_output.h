// SPDX-License-Identifier: LGPL-2.1-or-later
// What the library and the cluster tools say while a verb runs, kept out of the operator's
// way. The tools the library runs inherit the tool's standard error, so for the verb's run
// descriptor 2 points at a capture file and the tool's own messages go to Err(), a copy of
// the original. The library's syslog lines are interposed, recorded and passed on to the
// system log. Both records are files without a name (memfd), so they survive a fork (a
// bounded wait runs its call in a child) and leave nothing behind.
#ifndef KOVAHACTL_RUN_CAPTURED_OUTPUT_H
#define KOVAHACTL_RUN_CAPTURED_OUTPUT_H

#include <cstdio>
#include <string>
#include <vector>

namespace kovahactl {

// The tool's own standard error: the terminal or file the tool was started with, also while
// the cluster tools' lines are being captured.
FILE *Err();

// Points descriptor 2 at the capture file; Err() keeps writing where stderr went before.
// Without a capture file (no memfd, descriptor 2 closed) the lines pass through as before.
void StartCapturingToolOutput();
// Points descriptor 2 back and gives the captured lines (at most 64 KiB of them; a last
// line says how much more there was).
std::vector<std::string> StopCapturingToolOutput();

// The library's syslog lines so far in this run (at most 64 KiB of them), in order.
std::vector<std::string> LibraryLogLines();

}  // namespace kovahactl

#endif
