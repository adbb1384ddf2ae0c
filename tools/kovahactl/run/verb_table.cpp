// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb table: every verb registers itself at start-up; names are looked up here.
#include <algorithm>
#include <cstring>
#include <set>

#include "verbs.h"

namespace kovahactl {
namespace {

std::vector<Verb> &Table() {
  static std::vector<Verb> verbs;
  return verbs;
}

}  // namespace

// Kept in name order, so that --help, the man page and the completion list the verbs
// alphabetically whatever the order in which the topics register.
VerbRegistration::VerbRegistration(const Verb &verb) {
  auto &table = Table();
  const auto after = std::upper_bound(table.begin(), table.end(), verb,
                                      [](const Verb &a, const Verb &b) { return std::strcmp(a.name, b.name) < 0; });
  table.insert(after, verb);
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

}  // namespace kovahactl
