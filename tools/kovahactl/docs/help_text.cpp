// SPDX-License-Identifier: LGPL-2.1-or-later
// --help and "help VERB": the overview and each verb's help, from the verb table.
#include "docs/help_text.h"
#include "run/invocation.h"
#include "run/verb_table.h"
#include "verbs/node_words.h"

namespace kovahactl {

// Builds the help of kovahactl as plain text from the verb table, so a verb's entry there is the
// source of both its own page and its lines in the overview. PrintVerbHelp joins the synopsis, the
// paragraphs chosen by VerbParagraphs and one row per option, labelled by OptionForm.
// PrintOverview walks the effect groups and lists under each heading the verbs with that effect.
// Both end with the exit status text below, which therefore has to hold for every verb.
const char kExitStatusText[] =
    "Every verb exits 0 on success or for a yes, 1 for a no (a question answered in the negative), 2 on "
    "failure, and 64 on a usage error (also an erasure without --force). 2 is also the answer when a question "
    "could not be asked or a change could not be made, with the reason, in the distinctions of Pacemaker's "
    "tools (the JSON document's error.reason, with the exit code crm_resource would give): HA not enabled "
    "(unavailable, 69), a cluster tool missing (not_installed, 5), the cluster stack not running here or the "
    "CIB unreachable (not_connected, 102), no such resource (no_such_object, 105), --timeout ran out (timeout, "
    "124); and when a change did not take effect (error): standard error then says what was found.";

// The escapes are doubled for the compiler: four backslashes here reach the reader as two.
const char kOutputRulesText[] =
    "Results go to standard output as key=value lines, one per line; keys hold no blanks. A member of a group "
    "is written parent.member, element N of a list parent.N, an empty list or group parent= alone; backslash and "
    "control characters in a value are "
    "written as C escapes (\\\\, \\n, \\t, \\xHH). With --json the same keys form one JSON document on one line; "
    "bytes that are not UTF-8 are replaced by U+FFFD; a failure is one document with error (message, reason, "
    "crm_exit, last_error), exit_code, tool_output and library_log, and a verb that only acts prints {}. Failures, "
    "usage errors and progress go to standard error. The cluster tools' own lines are kept off it: they are "
    "shown, marked \"cluster tool:\", when the verb fails or with --verbose, which also shows the library's "
    "syslog lines. Options may come before the verb or after it.";

// The order here is the order of the overview's sections. A verb whose effect has no entry here
// would be left out of the overview, though its own help would still print.
const EffectGroup kEffectGroups[3] = {
    {Effect::kReads, "Verbs that read"},
    {Effect::kChanges, "Verbs that change the node or the cluster"},
    {Effect::kErases, "Verbs that erase or cannot be undone (they refuse without --force)"},
};

// A letter of 0 means no short form and a null value means a plain switch. Letter 'x', name "abc"
// and value "N" give "-x, --abc=N"; without letter and value it is "--abc".
std::string OptionForm(const Option &option) {
  std::string form;
  if (option.letter != 0) form += std::string("-") + option.letter + ", ";
  form += std::string("--") + option.name;
  if (option.value != nullptr) form += std::string("=") + option.value;
  return form;
}

std::vector<std::string> VerbParagraphs(const Verb &verb) {
  std::vector<std::string> paragraphs = {verb.help};
  if ((verb.kinds & kTakesNode) != 0) paragraphs.push_back(kNodeWordsHelp);
  // fullWait is looked at only when wait is set. With "10 s" and "60 s" the paragraph starts
  // "Waits at most 10 s (--full: 60 s); progress".
  if (verb.wait != nullptr)
    paragraphs.push_back(std::string("Waits at most ") + verb.wait +
                         (verb.fullWait != nullptr ? std::string(" (--full: ") + verb.fullWait + ")" : "") +
                         "; progress, with what the cluster shows meanwhile, is shown on standard error; "
                         "--timeout gives up sooner.");
  // loses is read for erasing verbs only, so each of those needs it in its table entry.
  if (verb.effect == Effect::kErases)
    paragraphs.push_back(std::string("Erases ") + verb.loses + "; refuses without --force.");
  if (verb.output != nullptr) paragraphs.push_back(std::string("Prints: ") + verb.output);
  return paragraphs;
}

void PrintVerbHelp(FILE *out, const Verb &verb) {
  std::fprintf(out, "usage: kovahactl %s\n\n", verb.synopsis.c_str());
  for (const std::string &p : VerbParagraphs(verb)) std::fprintf(out, "%s\n\n", p.c_str());
  std::fprintf(out, "options:\n");
  // The form is padded to 22 columns, not cut: a longer one pushes its help text to the right.
  for (const Option &o : VerbOptions(verb)) std::fprintf(out, "  %-22s %s\n", OptionForm(o).c_str(), o.help);
  std::fprintf(out, "\n%s\n", kExitStatusText);
}

void PrintOverview(FILE *out) {
  std::fprintf(out,
               "usage: kovahactl VERB [OPTIONS] [ARGS...]\n"
               "       kovahactl help [VERB] | kovahactl VERB --help\n"
               "       kovahactl --version\n\n"
               "Operator's front end of the HA core library.\n\n");
  for (const EffectGroup &group : kEffectGroups) {
    std::fprintf(out, "%s:\n", group.heading);
    for (const Verb &v : VerbTable())
      if (v.effect == group.effect) std::fprintf(out, "  %s\n      %s\n", v.synopsis.c_str(), v.help);
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "%s\n\n%s\n\n%s\n", kNodeWordsHelp, kOutputRulesText, kExitStatusText);
}

}  // namespace kovahactl
