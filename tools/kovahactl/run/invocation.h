// SPDX-License-Identifier: LGPL-2.1-or-later
// One verb's command line: its options and operands, parsed, and the usage error that
// names the verb's synopsis.
#ifndef KOVAHACTL_RUN_INVOCATION_H
#define KOVAHACTL_RUN_INVOCATION_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/verb_table.h"

namespace kovahactl {

// The parsed command line of one verb.
class Invocation {
 public:
  explicit Invocation(const Verb &verb) : verb(verb) {}
  const Verb &verb;
  std::vector<std::string> args;  // the operands, after the options
  bool json = false;
  bool verbose = false;
  bool help = false;
  std::map<std::string, std::string> options;  // long name -> value ("" for a flag)

  bool Has(const char *option) const { return options.count(option) != 0; }
};

// The verb's options with those every verb takes (--json for a verb with output, -h/--help).
std::vector<Option> VerbOptions(const Verb &verb);

// Parses argv (argv[0] is the verb's name) with getopt_long: --opt=value, --opt value,
// -o value, and -- ending the options. kExitOk, or kExitUsage after saying why.
int ParseInvocation(const Verb &verb, int argc, char **argv, Invocation *inv);

// Says what is wrong (printf-style; nullptr for "wrong arguments") and the verb's synopsis
// on standard error; kExitUsage.
int UsageError(const Invocation &inv, const char *format = nullptr, ...) __attribute__((format(printf, 2, 3)));

// Parses a decimal integer in [low, high]; false when the text is not entirely one or it
// lies outside (an overflow included).
bool ParseInt(const std::string &text, long *out, long low = INT32_MIN, long high = INT32_MAX);

// The value of a numeric option in [0, high], or fallback when it is not given; false when
// the value is no such number.
bool NumberOption(const Invocation &inv, const char *option, long fallback, long *out, long high = INT32_MAX);

}  // namespace kovahactl

#endif
