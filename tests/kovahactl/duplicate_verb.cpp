// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl with one verb more, named like one it has: the tool must refuse to start.
#include "verbs.h"

namespace kovahactl {
namespace {

int Nothing(const Invocation &) { return kExitOk; }

const VerbRegistration kSecondStatus({"status", "status", "A second verb of a name the table has.", {}, nullptr,
                                      nullptr, "", kNoKinds, Nothing});

}  // namespace
}  // namespace kovahactl
