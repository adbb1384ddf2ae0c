// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the peer's calls, whichever of their allocations fails
// (alloc_failure_calls_peer.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoPeerCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("peer", {PeerOnlineMarker()}, {"SendAisMsg", "KOVAHALogMessageSend"});
}

}  // namespace
}  // namespace kovaha::test
