// SPDX-License-Identifier: LGPL-2.1-or-later
// What one run of the tool came to, gathered while the verb runs and told once it ends:
// the cluster tools' captured lines (with --verbose, or labelled when the verb failed), the
// library's log lines, the JSON document of a failure, and the check that the results
// reached standard output.
#ifndef KOVAHACTL_RUN_OUTCOME_H
#define KOVAHACTL_RUN_OUTCOME_H

#include <string>

#include <nlohmann/json.hpp>

#include "run/failure.h"

namespace kovahactl {

// The first failure of the run counts for the JSON document; later ones are said on
// standard error only.
void RecordFailure(Reason reason, const std::string &message, const nlohmann::ordered_json &lastError);
void RecordUsageError(const std::string &message);
// A result went to standard output; it is flushed, so that a script sees it at once.
void NotePrinted();

// Ends the run of `verb` (nullptr before a verb was found) with exitCode: tells what was
// gathered, prints the failure document under --json, and flushes standard output. The
// exit status: exitCode, or kExitFailure when standard output could not be written.
int FinishRun(const char *verb, bool json, bool verbose, int exitCode);

}  // namespace kovahactl

#endif
