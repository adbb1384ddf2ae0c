// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the resource manager's calls, whichever of their allocations fails
// (alloc_failure_calls_crm.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoCrmCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("crm", {}, {"HACrmIsResourceConfigured"});
}

}  // namespace
}  // namespace kovaha::test
