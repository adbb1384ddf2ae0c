// SPDX-License-Identifier: LGPL-2.1-or-later
// Failure reports: what failed, why, and the library's last-error record in words.
#ifndef KOVAHACTL_RUN_FAILURE_H
#define KOVAHACTL_RUN_FAILURE_H

#include "run/invocation.h"

namespace kovahactl {

// Why a verb failed, in the distinctions of Pacemaker's tools (the JSON document names the
// reason; the exit status is 2 for all of them).
enum class Reason {
  kError,         // the call failed or its change was not confirmed
  kNotInstalled,  // a cluster tool the call runs is missing (crm_exit 5)
  kUnavailable,   // HA is not enabled on this node (crm_exit 69)
  kNotConnected,  // the cluster stack does not run here or the CIB cannot be asked (crm_exit 102)
  kNoSuchObject,  // the resource or node asked about is unknown to the cluster (crm_exit 105)
  kTimeout,       // --timeout ran out (crm_exit 124)
};

// Says on standard error what failed and why: the message (printf-style) and the library's
// last-error record when the call left one; the cluster tools' lines and the library's log
// follow when the verb ends. kExitFailure.
int Failed(const Invocation &inv, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same, for a failure of a known reason (a question not asked, a change not tried).
int FailedFor(const Invocation &inv, Reason reason, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Empties the library's last-error record, so that Failed reports only what the verb's
// own calls recorded.
void ClearLastError();

}  // namespace kovahactl

#endif
