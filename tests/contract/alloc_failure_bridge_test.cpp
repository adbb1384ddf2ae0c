// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the bridge's calls, whichever of their allocations fails
// (alloc_failure_calls_bridge.c).
#include "contract/alloc_failure_sandbox.h"
#include "fakes/mainlib/fake_main_library.h"

namespace kovaha::test {
namespace {

using ::testing::Contains;
using ::testing::StartsWith;

TEST_F(AllocFailureTest, NoBridgeCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  FakeMainLibrary mainLibrary(Root());
  mainLibrary.Install();
  ExpectNoCallAborts("bridge", {mainLibrary.Path()},
                     {"HAEnvPathInit", "KOVAHADlInit", "KOVAHADlGetFP", "KOVAHAIsHybridDL", "KOVAHAGetOverviewStatusDL",
                      "KOVAHAUpgradeHandleDL", "KOVAHADlKeepHandle", "KOVAHADlClose", "KOVAHADlKeepHandleRelease"});
  // The bridged calls reached the main library, at least once all their allocations were had.
  for (const char *function : {"KOVAHAIsHybrid ", "HAGetOverviewStatus ", "KOVAHAUpgradeHandle "})
    EXPECT_THAT(mainLibrary.Calls(), Contains(StartsWith(function))) << function;
}

}  // namespace
}  // namespace kovaha::test
