// SPDX-License-Identifier: LGPL-2.1-or-later
// The man page kovahactl(8), written from the verb table; the build writes it with the
// hidden option --generate-man.
#ifndef KOVAHACTL_DOCS_MAN_PAGE_H
#define KOVAHACTL_DOCS_MAN_PAGE_H

#include <cstdio>

namespace kovahactl {

// date: the page's date (YYYY-MM-DD), the build's (SOURCE_DATE_EPOCH when set).
void WriteManPage(FILE *out, const char *version, const char *date);

}  // namespace kovahactl

#endif
