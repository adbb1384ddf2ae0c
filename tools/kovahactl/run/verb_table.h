// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb table of kovahactl. Each file of verbs/ registers its verbs with a static
// VerbRegistration, so adding a topic touches no other file. --help, the man page and the
// bash completion are all written from this table, and a verb's subcommands are one list
// from which its synopsis, its completion and its dispatch are all made.
//
// Exit status, the same for every verb: 0 success or yes, 1 no (a question answered in the
// negative), 2 failure, also when a question could not be asked or a change was not
// confirmed, 64 usage error (an erasure without --force included). Results go to standard
// output (key=value lines, or one JSON document with --json, which on failure describes the
// failure); the tool's own messages, waits and usage go to standard error, where the
// cluster tools' own lines appear only with --verbose or when the verb fails.
#ifndef KOVAHACTL_RUN_VERB_TABLE_H
#define KOVAHACTL_RUN_VERB_TABLE_H

#include <string>
#include <vector>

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
  const char *name;             // long name without the dashes, e.g. "retries"
  char letter = 0;              // short form, 0 for none
  const char *value = nullptr;  // placeholder of its value (e.g. "N"); nullptr for a flag
  const char *help;
};

class Invocation;
using VerbRun = int (*)(const Invocation &inv);

// One subcommand of a verb: the word that names it, the operands after it as the synopsis
// writes them ("NODE KIND"; one in brackets may be left out) and what it runs. It runs only
// when the operands given are as many as it takes.
struct Subcommand {
  const char *word;
  const char *operands = "";
  VerbRun run;
};

struct Verb {
  const char *name;  // e.g. "standby"; unique in the table
  // One line after "kovahactl ", every form of the verb; made from the subcommands for a
  // verb that has them.
  std::string synopsis = "";
  const char *help;  // what it does, in a sentence or two
  // The verb's own options; -h/--help, and --json for a verb with output, come with every verb.
  std::vector<Option> options = {};
  std::vector<Subcommand> subcommands = {};
  // Whether neighbouring subcommands of the same operands share one form of the synopsis
  // ("add|remove|has NODE KIND") rather than a form each ("ip manage | ip unmanage").
  bool sharedForms = false;
  const char *output = nullptr;    // the keys it prints (text and JSON alike); nullptr when it prints nothing
  const char *wait = nullptr;      // the upper bound of a wait of minutes, e.g. "about 10 minutes"
  const char *fullWait = nullptr;  // the bound of the wait with --full, when it differs
  unsigned kinds = kNoKinds;       // ArgumentKinds
  const char *kindWords = "";      // the words a KIND or TYPE operand takes, for the completion
  Effect effect = Effect::kReads;
  const char *loses = nullptr;  // kErases: what is lost, said when --force is missing
  VerbRun run = nullptr;        // a verb without subcommands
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

// Runs the verb of the invocation: the subcommand its first operand names, when the verb
// has subcommands (a usage error when none takes the operands given).
int Dispatch(const Invocation &inv);

}  // namespace kovahactl

#endif
