// SPDX-License-Identifier: LGPL-2.1-or-later
// A verb's results on standard output: key=value lines, or one JSON document with --json.
#ifndef KOVAHACTL_RUN_OUTPUT_H
#define KOVAHACTL_RUN_OUTPUT_H

#include <string>

#include <nlohmann/json.hpp>

#include "run/invocation.h"

namespace kovahactl {

// A value as a text line shows it: backslash and control characters written as C escapes.
std::string TextValue(const std::string &value);

// Prints a result: key=value lines (nested members as parent.member, array elements as
// parent.N), or the document as compact JSON with --json. kExitOk.
int Print(const Invocation &inv, const nlohmann::ordered_json &result);

// Prints the answer to a question as {key: true|false}; kExitOk for yes (1), kExitNo else.
int Answer(const Invocation &inv, const char *key, int yes);

}  // namespace kovahactl

#endif
