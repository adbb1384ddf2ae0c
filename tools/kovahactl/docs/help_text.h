// SPDX-License-Identifier: LGPL-2.1-or-later
// What kovahactl says about itself, all written from the verb table: --help, each verb's
// help, the man page kovahactl(8) and the bash completion. The build writes the last two
// with the hidden options --generate-man and --generate-bash-completion.
#ifndef KOVAHACTL_DOCS_H
#define KOVAHACTL_DOCS_H

#include <cstdio>
#include <string>
#include <vector>

#include "verbs.h"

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
// date: the page's date (YYYY-MM-DD), the build's (SOURCE_DATE_EPOCH when set).
void WriteManPage(FILE *out, const char *version, const char *date);
void WriteBashCompletion(FILE *out);

}  // namespace kovahactl

#endif
