// SPDX-License-Identifier: LGPL-2.1-or-later
// Library calls that wait for minutes: progress on standard error while they run, and
// --timeout SECONDS to give up. The library runs no threads and cannot be interrupted, so
// the call runs in a child process (a process group of its own, so that giving up stops
// the cluster tool it is running too), and the tool keeps the progress line up to date
// from a thread of its own.
#ifndef KOVAHACTL_RUN_LONG_WAIT_H
#define KOVAHACTL_RUN_LONG_WAIT_H

#include <functional>
#include <string>

#include "run/invocation.h"

namespace kovahactl {

// What the cluster shows now that explains a long wait ("Pacemaker is not running"), or ""
// when nothing does; asked every few seconds while the call runs.
using WaitProbe = std::function<std::string()>;

// Runs call and returns true with its result in *result; false after saying so when
// --timeout ran out (the call is stopped; what it changed so far stands).
//
// Progress, while the call runs: on a terminal, one line "kovahactl: VERB: WHAT, M:SS
// elapsed (at most BOUND)" redrawn every few seconds and erased at the end; otherwise one
// plain line "kovahactl: VERB: WHAT, at most BOUND..." when the wait begins. BOUND is the
// verb's documented upper bound (its --full bound with --full), and --timeout when given.
// What the probe finds is added to the line ("now: ..."), and written as a line of its own
// when it changes if standard error is no terminal. Nothing goes to standard output.
bool WaitFor(const Invocation &inv, const std::string &what, const std::function<int()> &call, int *result,
             const WaitProbe &probe = nullptr);

// A probe that says when Pacemaker is not running on this node.
std::string PacemakerProbe();

}  // namespace kovahactl

#endif
