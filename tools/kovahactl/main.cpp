// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl [OPTIONS] VERB [OPTIONS] [ARGS...]: parses, calls the exported functions, prints.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "docs/bash_completion.h"
#include "docs/help_text.h"
#include "docs/man_page.h"
#include "run/captured_output.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/outcome.h"
#include "run/sandbox_root.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

int Version(bool json) {
  if (json) {
    const nlohmann::ordered_json document = {{"version", KOVAHACTL_VERSION}, {"soname", KOVAHACTL_LIBRARY_SONAME}};
    std::printf("%s\n", document.dump().c_str());
  } else {
    std::printf("version=%s\nsoname=%s\n", KOVAHACTL_VERSION, KOVAHACTL_LIBRARY_SONAME);
  }
  NotePrinted();
  return kExitOk;
}

// --json anywhere before "--": asked before a verb is known, so that every way out of the
// run is one document.
bool AsksForJson(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

// A usage error found before a verb was: said on standard error, and the run's document
// under --json.
int EarlyUsageError(bool json, const std::string &message) {
  std::fprintf(Err(), "kovahactl: %s\n", message.c_str());
  RecordUsageError(message);
  return FinishRun(nullptr, json, false, kExitUsage);
}

// A help text; under --json it is the "help" member of the run's one document.
int PrintHelpText(bool json, const std::function<void(FILE *)> &write) {
  if (!json) {
    write(stdout);
    return FinishRun(nullptr, false, false, kExitOk);
  }
  char *text = nullptr;
  size_t size = 0;
  FILE *buffer = open_memstream(&text, &size);
  if (buffer == nullptr) {
    const std::string message = std::string("cannot hold the help text: ") + std::strerror(errno);
    std::fprintf(Err(), "kovahactl: %s\n", message.c_str());
    RecordFailure(Reason::kError, message, nullptr);
    return FinishRun(nullptr, true, false, kExitFailure);
  }
  write(buffer);
  std::fclose(buffer);
  const nlohmann::ordered_json document = {{"help", std::string(text, size)}};
  std::free(text);
  std::printf("%s\n", document.dump().c_str());
  NotePrinted();
  return FinishRun(nullptr, true, false, kExitOk);
}

int Help(const char *name, bool json) {
  if (name == nullptr) return PrintHelpText(json, PrintOverview);
  if (std::strcmp(name, "help") == 0) {
    return PrintHelpText(json, [](FILE *out) {
      std::fprintf(out,
                   "usage: kovahactl help [VERB]\n  Prints the verbs (kovahactl --help), or what VERB does, its "
                   "options and its operands.\n");
    });
  }
  const Verb *verb = FindVerb(name);
  if (verb == nullptr)
    return EarlyUsageError(json, std::string("no such verb: ") + name + " (kovahactl --help lists them)");
  return PrintHelpText(json, [verb](FILE *out) { PrintVerbHelp(out, *verb); });
}

// Options may come before the verb too ("kovahactl --json status"): the words before the
// first verb name move to just after it, where getopt_long reads them with the verb's own.
// False when no word names a verb.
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
  return false;
}

// Why no word of the command line names a verb: an operand that is none, or only options.
std::string NoVerbMessage(const std::vector<char *> &words) {
  for (char *w : words) {
    if (w[0] != '-') return std::string("no such verb: ") + w + " (kovahactl --help lists them)";
  }
  return std::string("unknown option ") + words.front() + " and no verb (kovahactl --help lists them)";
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
  if (rc == kExitOk && inv.help) return PrintHelpText(inv.json, [&verb](FILE *out) { PrintVerbHelp(out, verb); });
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
    std::fprintf(Err(),
                 "usage: kovahactl VERB [OPTIONS] [ARGS...]\n"
                 "       kovahactl --help (the verbs), kovahactl help VERB, man kovahactl\n");
    return kExitUsage;
  }
  const bool json = AsksForJson(argc, argv);
  // --json may come first too: what to do is the first other word.
  int at = 1;
  while (at < argc && std::strcmp(argv[at], "--json") == 0) ++at;
  const std::string first = at < argc ? argv[at] : "";
  if (first == "--help" || first == "-h") return Help(nullptr, json);
  if (first == "help") {
    std::vector<const char *> operands;
    for (int i = at + 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--json") != 0) operands.push_back(argv[i]);
    }
    if (operands.size() > 1) return EarlyUsageError(json, "usage: kovahactl help [VERB]");
    return Help(operands.empty() ? nullptr : operands[0], json);
  }
  if (first == "--version" || first == "-V") return FinishRun(nullptr, json, false, Version(json));
  // Hidden: the build writes the man page and the completion with these.
  if (first == "--generate-man") {
    WriteManPage(stdout, KOVAHACTL_VERSION, KOVAHACTL_DATE);
    return FinishRun(nullptr, false, false, kExitOk);
  }
  if (first == "--generate-bash-completion") {
    WriteBashCompletion(stdout);
    return FinishRun(nullptr, false, false, kExitOk);
  }
  const std::string sandbox = SandboxRootProblem();
  if (!sandbox.empty()) return EarlyUsageError(json, sandbox);
  std::vector<char *> words(argv + 1, argv + argc);
  if (!PutVerbFirst(&words)) return EarlyUsageError(json, NoVerbMessage(words));
  return RunVerb(*FindVerb(words[0]), words);
}

}  // namespace
}  // namespace kovahactl

int main(int argc, char **argv) { return kovahactl::Run(argc, argv); }
