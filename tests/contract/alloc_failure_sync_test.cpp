// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the sync client's calls, whichever of their allocations fails
// (alloc_failure_calls_sync.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoSyncCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("sync", {}, {});
}

}  // namespace
}  // namespace kovaha::test
