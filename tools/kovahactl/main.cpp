// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl VERB [OPTIONS] [ARGS...]: parses, calls the exported functions, prints.
#include <cstdio>
#include <cstring>
#include <string>

#include "docs.h"
#include "verbs.h"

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
    std::fprintf(stderr, "kovahactl: no such verb: %s (kovahactl --help lists them)\n", name);
    return kExitUsage;
  }
  PrintVerbHelp(stdout, *verb);
  return kExitOk;
}

int Run(int argc, char **argv) {
  // Two verbs of one name would make one of them unreachable, and its help would lead an
  // operator to the other.
  const std::string duplicate = DuplicateVerbName(VerbTable());
  if (!duplicate.empty()) {
    std::fprintf(stderr, "kovahactl: the verb table names two verbs %s\n", duplicate.c_str());
    return kExitFailure;
  }
  if (argc < 2) {
    PrintOverview(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") return Help(nullptr);
  if (first == "help") {
    if (argc > 3) {
      std::fprintf(stderr, "usage: kovahactl help [VERB]\n");
      return kExitUsage;
    }
    return Help(argc == 3 ? argv[2] : nullptr);
  }
  if (first == "--version" || first == "-V") return Version();
  // Hidden: the build writes the man page and the completion with these.
  if (first == "--generate-man") {
    WriteManPage(stdout, KOVAHACTL_VERSION);
    return kExitOk;
  }
  if (first == "--generate-bash-completion") {
    WriteBashCompletion(stdout);
    return kExitOk;
  }
  const Verb *verb = FindVerb(first);
  if (verb == nullptr) {
    std::fprintf(stderr, "kovahactl: no such verb: %s (kovahactl --help lists them)\n", first.c_str());
    return kExitUsage;
  }
  Invocation inv(*verb);
  if (ParseInvocation(*verb, argc - 1, argv + 1, &inv) != kExitOk) return kExitUsage;
  if (inv.help) {
    PrintVerbHelp(stdout, *verb);
    return kExitOk;
  }
  ClearLastError();
  return verb->run(inv);
}

}  // namespace
}  // namespace kovahactl

int main(int argc, char **argv) { return kovahactl::Run(argc, argv); }
