// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the state's calls, whichever of their allocations fails
// (alloc_failure_calls_state.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoStateCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("state", {}, {"KOVAHANodeRoleGet", "HANodeStatusGet"});
}

}  // namespace
}  // namespace kovaha::test
