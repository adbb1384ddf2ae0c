// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the sync client's calls, whichever of their allocations fails
// (alloc_failure_calls_sync.c).
#include <cstdint>
#include <cstring>
#include <vector>

#include "contract/alloc_failure_sandbox.h"
#include "fakes/lsyncd/fake_lsyncd.h"
#include "kovaha_sync.h"

namespace kovaha::test {
namespace {

// The C caller makes its own empty LsyncdStatus, word by word (alloc_failure_calls_sync.c):
// after the comparator's word, the map's header node (colour, parent, leftmost, rightmost)
// and its node count, then the vector's three pointers. Held here to what C++ makes, so a
// different layout fails this test rather than the caller's memory.
TEST(AllocFailureSyncLayout, EmptyStatusIsTheImageTheCallerMakes) {
  const LsyncdStatus status;
  ASSERT_EQ(9 * sizeof(void *), sizeof status);
  void *words[9];
  std::memcpy(words, &status, sizeof words);
  const void *header = reinterpret_cast<const char *>(&status) + sizeof(void *);
  std::uint32_t colour;
  std::memcpy(&colour, header, sizeof colour);
  EXPECT_EQ(0u, colour);
  EXPECT_EQ(nullptr, words[2]);
  EXPECT_EQ(header, words[3]);
  EXPECT_EQ(header, words[4]);
  for (int i = 5; i < 9; ++i) EXPECT_EQ(nullptr, words[i]) << "word " << i;
}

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
  ExpectNoCallAborts("sync", {},
                     {"GetDataPipe", "SystemSyncInit", "HASystemSyncGetStatus", "SendCmd",
                      "HASystemSyncCheckConsistency", "HASystemSyncGenPWFile"});
  // The conversations reached the daemon: with a daemon gone but its pid file left, each
  // call still allocates (reading the pid file) and ends there.
  const std::vector<int> commands = daemon.Commands();
  EXPECT_THAT(commands, ::testing::Contains(SYNC_CMD_STATUS));
  EXPECT_THAT(commands, ::testing::Contains(SYNC_CMD_CHECK_CONSISTENCY));
}

}  // namespace
}  // namespace kovaha::test
