// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the peer's calls, whichever of their allocations fails
// (alloc_failure_calls_peer.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoPeerCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  MakeDir("/tmp/ha");  // where the markers go
  ExpectNoCallAborts("peer", {PeerOnlineMarker()},
                     {"HANoSpaceFakeDRBDRoleGet", "SendAisMsg", "HASendLogMessage", "KOVAHALogMessageSend",
                      "KOVAHASmartRemoteRun", "KOVAHASetRemoteSysPart", "KOVAHASSDRemoteTrim", "HASpaceExpandResizePre",
                      "HANoSpaceFakeDRBDRoleSet", "HANoSpaceFakeDRBDRoleClear"});
}

}  // namespace
}  // namespace kovaha::test
