// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the state's calls, whichever of their allocations fails
// (alloc_failure_calls_state.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

class StateAllocFailureTest : public AllocFailureTest {
 protected:
  // What the table's calls need to go their whole way: this node's active-role marker, a
  // binding still under way (read to its step), the address asked about in the peer's list
  // only (so that both lists are read), and a stand-in for the service script to stop.
  void LayOutStateFiles() {
    WriteFile(kPathRoleActive, "");
    WriteFile(kPathHaStatus, "BINDING=\"3\"\nUNBINDING=\"1\"\n");
    WriteFile(kPathIpLocal, "192.0.2.10\n");
    WriteFile(kPathIpRemote, "192.0.2.11\n 192.0.2.20 \n");
    InstallFakeTool(kPathServiceScript);
  }
};

TEST_F(StateAllocFailureTest, NoStateCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  LayOutStateFiles();
  // The status text and the marker and pid-file tests allocate nothing: no failure to try.
  ExpectNoCallAborts("state", {},
                     {"HANodeStatusGet", "HAStatusGet", "HANodeRoleTypeGet", "KOVAHANodeRoleGet", "KOVAHAGetHANetinfo",
                      "HAGetNodeHostName", "KOVAHAIsHAIPConflict", "BindingProgressGet", "UnbindingProgressGet",
                      "HAIsBinding", "BindingProgressSet", "UnbindingProgressSet", "KOVAHAStop"});
  // The writes and the stop went their whole way once all their allocations were given.
  EXPECT_EQ("BINDING=\"5\"\nUNBINDING=\"2\"\n", ReadFile(kPathHaStatus));
  EXPECT_FALSE(ToolCalls(kPathServiceScript).empty());
}

}  // namespace
}  // namespace kovaha::test
