// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl with one verb more, named like one it has: the tool must refuse to start.
#include "run/invocation.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

int Nothing(const Invocation &) { return kExitOk; }

const VerbRegistration kSecondStatus(
    {.name = "status", .synopsis = "status", .help = "A second verb of a name the table has.", .run = Nothing});

}  // namespace
}  // namespace kovahactl
