// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb table of kovahactl and what a verb gets to work with. Each verbs_<topic>.cpp
// registers its verbs with a static VerbRegistration, so adding a topic touches no other
// file. --help, the man page and the bash completion are all written from this table.
//
// Exit status, the same for every verb: 0 success or yes, 1 no (a question answered in the
// negative), 2 failure, also when a question could not be asked or a change was not
// confirmed, 64 usage error (an erasure without --force included). Results go to standard
// output (key=value lines, or one JSON document with --json, which on failure describes the
// failure); the tool's own messages, waits and usage go to standard error, where the
// cluster tools' own lines appear only with --verbose or when the verb fails.
#ifndef KOVAHACTL_VERBS_H
#define KOVAHACTL_VERBS_H

#include <cstdint>
#include <cstdio>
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

// What a verb does to the node or the cluster, for --help and the --force guard. A verb with
// several subcommands is classed by the most its subcommands do.
enum class Effect { kReads, kChanges, kErases };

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
  Effect effect = Effect::kReads;
  const char *loses = nullptr;      // kErases: what is lost, said when --force is missing
  const char *fullWait = nullptr;   // the bound of the wait with --full, when it differs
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

// A value as a text line shows it: backslash and control characters written as C escapes.
std::string TextValue(const std::string &value);

// Prints a result: key=value lines (nested members as parent.member, array elements as
// parent.N), or the document as compact JSON with --json. kExitOk.
int Print(const Invocation &inv, const nlohmann::ordered_json &result);

// Prints the answer to a question as {key: true|false}; kExitOk for yes (1), kExitNo else.
int Answer(const Invocation &inv, const char *key, int yes);

// Why a verb failed, in the distinctions of Pacemaker's tools (the JSON document names the
// reason; the exit status is 2 for all of them).
enum class Reason {
  kError,          // the call failed or its change was not confirmed
  kNotInstalled,   // a cluster tool the call runs is missing (crm_exit 5)
  kUnavailable,    // HA is not enabled on this node (crm_exit 69)
  kNotConnected,   // the cluster stack does not run here or the CIB cannot be asked (crm_exit 102)
  kNoSuchObject,   // the resource or node asked about is unknown to the cluster (crm_exit 105)
  kTimeout,        // --timeout ran out (crm_exit 124)
};

// Says on standard error what failed and why: the message (printf-style) and the library's
// last-error record when the call left one; the cluster tools' lines and the library's log
// follow when the verb ends. kExitFailure.
int Failed(const Invocation &inv, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same, for a failure of a known reason (a question not asked, a change not tried).
int FailedFor(const Invocation &inv, Reason reason, const char *format, ...) __attribute__((format(printf, 3, 4)));

// The tool's own standard error: the terminal or file the tool was started with, also while
// the cluster tools' lines are being captured.
FILE *Err();

// Empties the library's last-error record, so that Failed reports only what the verb's
// own calls recorded.
void ClearLastError();

}  // namespace kovahactl

#endif
