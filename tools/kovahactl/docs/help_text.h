// SPDX-License-Identifier: LGPL-2.1-or-later
// --help and "help VERB", written from the verb table, and the paragraphs the man page
// shares with them.
#ifndef KOVAHACTL_DOCS_HELP_TEXT_H
#define KOVAHACTL_DOCS_HELP_TEXT_H

#include <cstdio>
#include <string>
#include <vector>

#include "run/verb_table.h"

namespace kovahactl {

// The exit codes, as one paragraph.
extern const char kExitStatusText[];
// How text and JSON output are formed.
extern const char kOutputRulesText[];

// The verbs grouped by what they do, in the order --help and the man page list them.
struct EffectGroup {
  Effect effect;
  const char *heading;
};
extern const EffectGroup kEffectGroups[3];

// "--hold=SECONDS", "-h, --help".
std::string OptionForm(const Option &option);
// The verb's paragraphs after its synopsis, in order: help, node words, waits, output.
std::vector<std::string> VerbParagraphs(const Verb &verb);

void PrintOverview(FILE *out);
void PrintVerbHelp(FILE *out, const Verb &verb);

}  // namespace kovahactl

#endif
