// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl [OPTIONS] VERB [OPTIONS] [ARGS...]: parses, calls the exported functions, prints.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "docs/bash_completion.h"
#include "docs/help_text.h"
#include "docs/man_page.h"
#include "run/captured_output.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/outcome.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

int Version() {
  std::printf("version=%s\nsoname=%s\n", KOVAHACTL_VERSION, KOVAHACTL_LIBRARY_SONAME);
  return kExitOk;
}

int Help(const char *name) {
  if (name == nullptr) {
    PrintOverview(stdout);
    return kExitOk;
  }
  const Verb *verb = FindVerb(name);
  if (verb == nullptr) {
    std::fprintf(Err(), "kovahactl: no such verb: %s (kovahactl --help lists them)\n", name);
    return kExitUsage;
  }
  PrintVerbHelp(stdout, *verb);
  return kExitOk;
}

// Options may come before the verb too ("kovahactl --json status"): the words before the
// first verb name move to just after it, where getopt_long reads them with the verb's own.
// False, after saying so, when no word names a verb.
bool PutVerbFirst(std::vector<char *> *words) {
  for (size_t i = 0; i < words->size(); ++i) {
    if (std::strcmp((*words)[i], "--") == 0) break;
    if (FindVerb((*words)[i]) == nullptr) continue;
    std::vector<char *> reordered = {(*words)[i]};
    reordered.insert(reordered.end(), words->begin(), words->begin() + static_cast<long>(i));
    reordered.insert(reordered.end(), words->begin() + static_cast<long>(i) + 1, words->end());
    *words = reordered;
    return true;
  }
  const char *named = words->front();
  for (char *w : *words) {
    if (w[0] != '-') {
      named = w;
      break;
    }
  }
  std::fprintf(Err(), "kovahactl: no such verb: %s (kovahactl --help lists them)\n", named);
  return false;
}

// An erasure needs --force, as cibadmin --erase does: the refusal says what would be lost.
int RefuseErasure(const Invocation &inv) {
  return UsageError(inv, "this erases %s; run it again with --force to go ahead", inv.verb.loses);
}

int RunVerb(const Verb &verb, std::vector<char *> words) {
  Invocation inv(verb);
  // --json is known before the parse, so that a usage error is a document too.
  for (char *w : words) {
    if (std::strcmp(w, "--") == 0) break;
    if (std::strcmp(w, "--json") == 0) inv.json = true;
  }
  int rc = ParseInvocation(verb, static_cast<int>(words.size()), words.data(), &inv);
  if (rc == kExitOk && inv.help) {
    PrintVerbHelp(stdout, verb);
    return FinishRun(verb.name, false, false, kExitOk);
  }
  long seconds;
  if (rc == kExitOk && inv.Has("timeout") && (!NumberOption(inv, "timeout", 0, &seconds) || seconds < 1))
    rc = UsageError(inv, "--timeout takes a number of seconds (1 to %d)", INT32_MAX);
  if (rc == kExitOk && verb.effect == Effect::kErases && !inv.Has("force")) rc = RefuseErasure(inv);
  if (rc == kExitOk) {
    ClearLastError();
    StartCapturingToolOutput();
    errno = 0;  // a cause reported after a call is the call's own
    rc = Dispatch(inv);
  }
  return FinishRun(verb.name, inv.json, inv.verbose, rc);
}

int Run(int argc, char **argv) {
  // Two verbs of one name would make one of them unreachable, and its help would lead an
  // operator to the other.
  const std::string duplicate = DuplicateVerbName(VerbTable());
  if (!duplicate.empty()) {
    std::fprintf(Err(), "kovahactl: the verb table names two verbs %s\n", duplicate.c_str());
    return kExitFailure;
  }
  if (argc < 2) {
    PrintOverview(Err());
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") return FinishRun(nullptr, false, false, Help(nullptr));
  if (first == "help") {
    if (argc > 3) {
      std::fprintf(Err(), "usage: kovahactl help [VERB]\n");
      return kExitUsage;
    }
    return FinishRun(nullptr, false, false, Help(argc == 3 ? argv[2] : nullptr));
  }
  if (first == "--version" || first == "-V") return FinishRun(nullptr, false, false, Version());
  // Hidden: the build writes the man page and the completion with these.
  if (first == "--generate-man") {
    WriteManPage(stdout, KOVAHACTL_VERSION, KOVAHACTL_DATE);
    return FinishRun(nullptr, false, false, kExitOk);
  }
  if (first == "--generate-bash-completion") {
    WriteBashCompletion(stdout);
    return FinishRun(nullptr, false, false, kExitOk);
  }
  std::vector<char *> words(argv + 1, argv + argc);
  if (!PutVerbFirst(&words)) return kExitUsage;
  return RunVerb(*FindVerb(words[0]), words);
}

}  // namespace
}  // namespace kovahactl

int main(int argc, char **argv) { return kovahactl::Run(argc, argv); }
