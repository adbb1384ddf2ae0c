// SPDX-License-Identifier: LGPL-2.1-or-later
// Command-line parsing of one verb with getopt_long, and the usage errors.
#include "run/invocation.h"

#include <getopt.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "run/captured_output.h"
#include "run/outcome.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// Every verb takes these beside its own options.
const Option kHelpOption = {.name = "help", .letter = 'h', .help = "prints this verb's help"};
const Option kJsonOption = {.name = "json",
                            .help =
                                "prints the result as one JSON document (a failure as one with error, exit_code, "
                                "tool_output and library_log)"};
const Option kVerboseOption = {
    .name = "verbose",
    .letter = 'v',
    .help = "shows the cluster tools' own lines and the library's log lines when the verb ends"};
// Verbs that erase take this; verbs that wait for minutes take the other.
const Option kForceOption = {.name = "force", .help = "erases without asking again: what is lost cannot be had back"};
const Option kTimeoutOption = {.name = "timeout",
                               .value = "SECONDS",
                               .help = "gives up after SECONDS (exit 2), stopping the call and the tool it runs"};

}  // namespace

// The verb's own options come first and the shared ones follow, so an index into this list stays
// the same for one verb each time it is built. ParseInvocation relies on that order.
std::vector<Option> VerbOptions(const Verb &verb) {
  std::vector<Option> all = verb.options;
  if (verb.effect == Effect::kErases) all.push_back(kForceOption);
  if (verb.wait != nullptr) all.push_back(kTimeoutOption);
  all.push_back(kJsonOption);
  all.push_back(kVerboseOption);
  all.push_back(kHelpOption);  // last: ParseInvocation tells it by its place
  return all;
}

int ParseInvocation(const Verb &verb, int argc, char **argv, Invocation *inv) {
  const std::vector<Option> all = VerbOptions(verb);
  std::vector<struct option> longs;
  std::string shorts = ":";  // ':' first: a missing value is told apart from an unknown option
  for (size_t i = 0; i < all.size(); ++i) {
    // A long option returns 0x100 plus its index, above any character code, so it cannot be
    // mistaken for a short letter: the third option gives 0x102, and taking 0x100 off again yields
    // index 2.
    longs.push_back(
        {all[i].name, all[i].value != nullptr ? required_argument : no_argument, nullptr, static_cast<int>(0x100 + i)});
    if (all[i].letter != 0) {
      shorts += all[i].letter;
      if (all[i].value != nullptr) shorts += ':';
    }
  }
  // getopt_long finds the end of the table by this all-zero entry.
  longs.push_back({nullptr, 0, nullptr, 0});
  // getopt's own messages are switched off because UsageError words them, and scanning starts
  // after the verb's name in argv[0].
  opterr = 0;
  optind = 1;
  for (;;) {
    int index = -1;
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    if (c == ':') return UsageError(*inv, "option %s needs a value", argv[optind - 1]);
    if (c == '?') {
      // getopt_long names a flag given a value by the flag's own code.
      if (optopt >= 0x100) return UsageError(*inv, "option --%s takes no value", all[optopt - 0x100].name);
      // A negative number is an operand that getopt takes for options: say how to give it.
      if (optopt >= '0' && optopt <= '9')
        return UsageError(*inv, "unknown option -%c (a negative number is an operand: put \"--\" before it)", optopt);
      if (optopt != 0) return UsageError(*inv, "unknown option -%c", optopt);
      return UsageError(*inv, "unknown option %s", argv[optind - 1]);
    }
    size_t which = 0;
    if (c >= 0x100) {
      which = static_cast<size_t>(c - 0x100);
    } else {
      while (which < all.size() && all[which].letter != c) ++which;
    }
    const Option &o = all[which];
    if (&o == &all.back()) {
      inv->help = true;
    } else if (std::string(o.name) == kJsonOption.name) {
      inv->json = true;
    } else if (std::string(o.name) == kVerboseOption.name) {
      inv->verbose = true;
    } else {
      // A flag is stored with an empty value, so Has finds it by its key; when an option is
      // repeated, the last value wins.
      inv->options[o.name] = optarg != nullptr ? optarg : "";
    }
  }
  // By now getopt_long has normally moved the operands behind the options, so everything from
  // optind on is an operand.
  inv->args.assign(argv + optind, argv + argc);
  return kExitOk;
}

int UsageError(const Invocation &inv, const char *format, ...) {
  // This text stays when format is null; a longer formatted message is cut to fit the buffer.
  char message[2048] = "wrong arguments";
  if (format != nullptr) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
  }
  std::fprintf(Err(), "kovahactl: %s: %s\nusage: kovahactl %s\n", inv.verb.name, message, inv.verb.synopsis.c_str());
  RecordUsageError(message);
  return kExitUsage;
}

bool ParseInt(const std::string &text, long *out, long low, long high) {
  if (text.empty()) return false;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // For "12x" end stops at the x and the text is refused; out is left untouched on every failure.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// A missing option succeeds with fallback, which is not checked against the range, so a caller can
// pass -1 to mean no value was given.
bool NumberOption(const Invocation &inv, const char *option, long fallback, long *out, long high) {
  auto it = inv.options.find(option);
  if (it == inv.options.end()) {
    *out = fallback;
    return true;
  }
  return ParseInt(it->second, out, 0, high);
}

}  // namespace kovahactl
