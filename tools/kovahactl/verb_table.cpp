// The verb table: every verb registers itself at start-up; names are looked up here.
#include <set>

#include "verbs.h"

namespace kovahactl {
namespace {

std::vector<Verb> &Table() {
  static std::vector<Verb> verbs;
  return verbs;
}

}  // namespace

VerbRegistration::VerbRegistration(const Verb &verb) { Table().push_back(verb); }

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
