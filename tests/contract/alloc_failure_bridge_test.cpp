// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the bridge's calls, whichever of their allocations fails
// (alloc_failure_calls_bridge.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoBridgeCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("bridge", {}, {"HAEnvPathInit"});
}

}  // namespace
}  // namespace kovaha::test
