// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the sync client's calls, whichever of their allocations fails
// (alloc_failure_calls_sync.c).
#include <vector>

#include "contract/alloc_failure_sandbox.h"
#include "fakes/lsyncd/fake_lsyncd.h"
#include "kovaha_sync.h"

namespace kovaha::test {
namespace {

// Every request gets the same status reply, whatever its command: a call cut short by a
// failing allocation may leave its answer in the data pipe, where the next conversation's
// drain takes it or the next reader reads it as its own. The data pipe is kept open, so that
// no reader takes the end of an earlier answer for the end of its own. Far more replies than
// the calls make requests, each once per allocation it makes.
void ScriptSameStatusReplies(FakeLsyncd &daemon) {
  for (int i = 0; i < 5000; ++i)
    daemon.Reply()
        .Line("2")
        .Line("a status item of the storage pair:true")
        .Line("error desc:a description longer than a short string")
        .Keep();
}

TEST_F(AllocFailureTest, NoSyncCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  MakeDir("/usr/kova/kovaha/etc/confsync");
  FakeLsyncd daemon(Root());
  ScriptSameStatusReplies(daemon);
  daemon.Start();
  ExpectNoCallAborts(
      "sync", {},
      {"GetDataPipe", "SystemSyncInit", "SendCmd", "HASystemSyncCheckConsistency", "HASystemSyncGenPWFile"});
  // The conversations reached the daemon: with a daemon gone but its pid file left, each
  // call still allocates (reading the pid file) and ends there.
  const std::vector<int> commands = daemon.Commands();
  EXPECT_THAT(commands, ::testing::Contains(SYNC_CMD_STATUS));
  EXPECT_THAT(commands, ::testing::Contains(SYNC_CMD_CHECK_CONSISTENCY));
}

}  // namespace
}  // namespace kovaha::test
