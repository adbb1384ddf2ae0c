// SPDX-License-Identifier: LGPL-2.1-or-later
// --help and "help VERB": the overview and each verb's help, from the verb table.
#include "docs.h"
#include "node_words.h"

namespace kovahactl {

const char kExitStatusText[] =
    "Every verb exits 0 on success or for a yes, 1 for a no (a question answered in the negative), 2 on "
    "failure (also when a change did not take effect; standard error then says what was found), and 64 on a "
    "usage error.";

// The doubled backslashes reach the reader as \\, \n, \t and \xHH, the forms that stand in the
// output itself.
const char kOutputRulesText[] =
    "Results go to standard output as key=value lines, one per line; keys hold no blanks. A member of a group "
    "is written parent.member, element N of a list parent.N; backslash and control characters in a value are "
    "written as C escapes (\\\\, \\n, \\t, \\xHH). With --json the same keys form one JSON document on one line; "
    "bytes that are not UTF-8 are replaced by U+FFFD. Failures, usage errors and progress go to standard error.";

// A letter of 0 means the option has no short form, and a null value means it takes no argument.
// With no letter, name "hold" and value "SECONDS" this gives "--hold=SECONDS"; letter h, name
// "help" and no value give "-h, --help".
std::string OptionForm(const Option &option) {
  std::string form;
  if (option.letter != 0) form += std::string("-") + option.letter + ", ";
  form += std::string("--") + option.name;
  if (option.value != nullptr) form += std::string("=") + option.value;
  return form;
}

std::vector<std::string> VerbParagraphs(const Verb &verb) {
  // help has to be set for every verb, since a std::string cannot be built from a null pointer;
  // wait and output may be null, and their paragraphs are then left out.
  std::vector<std::string> paragraphs = {verb.help};
  if ((verb.kinds & kTakesNode) != 0) paragraphs.push_back(kNodeWordsHelp);
  // wait is put in the middle of a sentence, so the table has to hold a bare phrase: "2 minutes"
  // would read "Waits at most 2 minutes; progress is shown on standard error."
  if (verb.wait != nullptr)
    paragraphs.push_back(std::string("Waits at most ") + verb.wait +
                         "; progress is shown on standard error.");
  if (verb.output != nullptr) paragraphs.push_back(std::string("Prints: ") + verb.output);
  return paragraphs;
}

void PrintVerbHelp(FILE *out, const Verb &verb) {
  std::fprintf(out, "usage: kovahactl %s\n\n", verb.synopsis);
  for (const std::string &p : VerbParagraphs(verb)) std::fprintf(out, "%s\n\n", p.c_str());
  std::fprintf(out, "options:\n");
  // Forms shorter than 22 characters are padded so that the help texts line up; a longer one is
  // printed whole and pushes its help to the right.
  for (const Option &o : VerbOptions(verb)) std::fprintf(out, "  %-22s %s\n", OptionForm(o).c_str(), o.help);
  std::fprintf(out, "\n%s\n", kExitStatusText);
}

void PrintOverview(FILE *out) {
  std::fprintf(out,
               "usage: kovahactl VERB [OPTIONS] [ARGS...]\n"
               "       kovahactl help [VERB] | kovahactl VERB --help\n"
               "       kovahactl --version\n\n"
               "Operator's front end of the HA core library. Verbs:\n\n");
  for (const Verb &v : VerbTable()) std::fprintf(out, "  %s\n      %s\n", v.synopsis, v.help);
  std::fprintf(out, "\n%s\n\n%s\n\n%s\n", kNodeWordsHelp, kOutputRulesText, kExitStatusText);
}

}  // namespace kovahactl
