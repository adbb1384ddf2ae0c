// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb table of kovahactl and what a verb gets to work with. Each verbs_<topic>.cpp
// registers its verbs with a static VerbRegistration, so adding a topic touches no other
// file. --help, the man page and the bash completion are all written from this table.
//
// Exit status, the same for every verb: 0 success or yes, 1 no (a question answered in the
// negative), 2 failure, 64 usage error. Results go to standard output (key=value lines, or
// one JSON document with --json); failures, waits and usage go to standard error.
#ifndef KOVAHACTL_VERBS_H
#define KOVAHACTL_VERBS_H

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovahactl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNo = 1;
inline constexpr int kExitFailure = 2;
inline constexpr int kExitUsage = 64;  // EX_USAGE of sysexits.h, as Pacemaker's tools use

// What a verb's arguments take, for the help text and the completion.
enum ArgumentKinds : unsigned {
  kNoKinds = 0,
  kTakesNode = 1u << 0,      // a node word: local, remote, host0, host1 or a configured host name
  kTakesConfType = 1u << 1,  // a configuration type name
};

struct Option {
  const char *name;   // long name without the dashes, e.g. "retries"
  char letter;        // short form, 0 for none
  const char *value;  // placeholder of its value (e.g. "N"); nullptr for a flag
  const char *help;
};

class Invocation;

struct Verb {
  const char *name;      // e.g. "standby"; unique in the table
  const char *synopsis;  // one line after "kovahactl ", every form of the verb
  const char *help;      // what it does, in a sentence or two
  std::vector<Option> options;  // the verb's own; -h/--help, and --json for a verb with output, come with every verb
  const char *output;    // the keys it prints (text and JSON alike); nullptr when it prints nothing
  const char *wait;      // the upper bound of a wait of minutes, e.g. "about 10 minutes"; nullptr for none
  const char *words;     // fixed words its arguments take (subcommands, kinds), for the completion; "" for none
  unsigned kinds;        // ArgumentKinds
  int (*run)(const Invocation &inv);
};

class VerbRegistration {
 public:
  explicit VerbRegistration(const Verb &verb);
};

// The registered verbs, in name order.
const std::vector<Verb> &VerbTable();
// The verb of that name, or nullptr.
const Verb *FindVerb(const std::string &name);
// The first name that two verbs of the table share, or "" when every name is unique.
std::string DuplicateVerbName(const std::vector<Verb> &table);

// The parsed command line of one verb.
class Invocation {
 public:
  explicit Invocation(const Verb &verb) : verb(verb) {}
  const Verb &verb;
  std::vector<std::string> args;  // the operands, after the options
  bool json = false;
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

// Parses a decimal integer; false when the text is not entirely one.
bool ParseInt(const std::string &text, long *out);

// The value of a numeric option at least 0, or fallback when it is not given; false when
// the value is no such number.
bool NumberOption(const Invocation &inv, const char *option, long fallback, long *out);

// Prints a result: key=value lines (nested members as parent.member, array elements as
// parent.N), or the document as compact JSON with --json. kExitOk.
int Print(const Invocation &inv, const nlohmann::ordered_json &result);

// Prints the answer to a question as {key: true|false}; kExitOk for yes (1), kExitNo else.
int Answer(const Invocation &inv, const char *key, int yes);

// Says on standard error what failed and why: the message (printf-style), the library's
// last-error record when the call left one, and where the library logged. kExitFailure.
int Failed(const Invocation &inv, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Empties the library's last-error record, so that Failed reports only what the verb's
// own calls recorded.
void ClearLastError();

}  // namespace kovahactl

#endif
