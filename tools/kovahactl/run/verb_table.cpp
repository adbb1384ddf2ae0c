// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb table: every verb registers itself at start-up; names are looked up here, and a
// verb's subcommands make its synopsis and choose what runs.
#include "run/verb_table.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "run/invocation.h"

namespace kovahactl {
namespace {

std::vector<Verb> &Table() {
  static std::vector<Verb> verbs;
  return verbs;
}

// "constraint add|remove|has NODE KIND | constraint any NODE": a form per subcommand, or
// with sharedForms one per run of neighbours of the same operands.
std::string SynopsisOf(const Verb &verb) {
  std::vector<std::pair<std::string, std::string>> forms;  // words, operands
  for (const Subcommand &sub : verb.subcommands) {
    if (verb.sharedForms && !forms.empty() && forms.back().second == sub.operands) {
      forms.back().first += std::string("|") + sub.word;
    } else {
      forms.emplace_back(sub.word, sub.operands);
    }
  }
  std::string synopsis;
  for (const auto &[words, operands] : forms) {
    if (!synopsis.empty()) synopsis += " | ";
    synopsis += std::string(verb.name) + " " + words + (operands.empty() ? "" : " ") + operands;
  }
  return synopsis;
}

// Whether a subcommand takes that many operands after its word: one each, those in
// brackets optional.
bool TakesOperands(const Subcommand &sub, size_t given) {
  size_t least = 0, most = 0;
  std::istringstream words(sub.operands);
  for (std::string w; words >> w; ++most)
    if (w.front() != '[') ++least;
  return given >= least && given <= most;
}

}  // namespace

// Kept in name order, so that --help, the man page and the completion list the verbs
// alphabetically whatever the order in which the topics register.
VerbRegistration::VerbRegistration(const Verb &verb) {
  auto &table = Table();
  const auto after = std::upper_bound(table.begin(), table.end(), verb,
                                      [](const Verb &a, const Verb &b) { return std::strcmp(a.name, b.name) < 0; });
  const auto added = table.insert(after, verb);
  if (!verb.subcommands.empty()) added->synopsis = SynopsisOf(verb);
}

const std::vector<Verb> &VerbTable() { return Table(); }

const Verb *FindVerb(const std::string &name) {
  for (const Verb &v : Table())
    if (name == v.name) return &v;
  return nullptr;
}

std::string DuplicateVerbName(const std::vector<Verb> &table) {
  std::set<std::string> seen;
  for (const Verb &v : table)
    if (!seen.insert(v.name).second) return v.name;
  return "";
}

int Dispatch(const Invocation &inv) {
  const Verb &verb = inv.verb;
  if (verb.subcommands.empty()) return verb.run(inv);
  if (!inv.args.empty())
    for (const Subcommand &sub : verb.subcommands)
      if (inv.args[0] == sub.word && TakesOperands(sub, inv.args.size() - 1)) return sub.run(inv);
  return UsageError(inv);
}

}  // namespace kovahactl
