// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the peer's calls, whichever of their allocations fails
// (alloc_failure_calls_peer.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoPeerCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  MakeDir("/tmp/ha");  // where the markers go
  // The caller makes the peer-online marker there; the log file is sent to the peer.
  WriteFile("/var/tmp/log-message", "a line for the active node\n", 0600);
  ExpectNoCallAborts("peer", {PeerOnlineMarker(), Path("/var/tmp/log-message")},
                     {"HANoSpaceFakeDRBDRoleGet", "SendAisMsg", "HASendLogMessage", "KOVAHALogMessageSend",
                      "KOVAHASmartRemoteRun", "KOVAHASetRemoteSysPart", "KOVAHASSDRemoteTrim", "HASpaceExpandResizePre",
                      "HANoSpaceFakeDRBDRoleSet", "HANoSpaceFakeDRBDRoleClear"});
  // Both messages that refer to a file went to the peer: the log file itself, and the log
  // relay's request, which only an online peer is sent.
  std::set<std::string> referred;
  for (const ToolCall &call : ToolCalls(kPathCrmNode))
    if (call.argv.size() == 5 && call.argv[4].rfind("-fIlE-:", 0) == 0) referred.insert(call.argv[4].substr(7));
  EXPECT_THAT(referred, ::testing::UnorderedElementsAre(Path("/var/tmp/log-message"), Path(kPathLogRequest)));
}

}  // namespace
}  // namespace kovaha::test
