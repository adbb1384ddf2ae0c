// SPDX-License-Identifier: LGPL-2.1-or-later
// The bash completion of kovahactl, written from the verb table; the build writes it with
// the hidden option --generate-bash-completion.
#ifndef KOVAHACTL_DOCS_BASH_COMPLETION_H
#define KOVAHACTL_DOCS_BASH_COMPLETION_H

#include <cstdio>

namespace kovahactl {

void WriteBashCompletion(FILE *out);

}  // namespace kovahactl

#endif
