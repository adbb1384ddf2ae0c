// SPDX-License-Identifier: LGPL-2.1-or-later
// The system's host-name lock between processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "kovacore.h"

namespace {

using kovaha::test::ChildProcess;

// Checks the host-name lock between real processes, since a second take within one process would
// not show that others are kept out. A child takes the lock, signals Ready and holds on until Go,
// which fixes the order of events without timed waits.
class HostnameLockTest : public kovaha::test::SandboxTest {
 protected:
  static constexpr char kLockFile[] = "/tmp/.kovacore.hostname.lock";
};

TEST_F(HostnameLockTest, AnotherProcessCannotTakeItWhileHeld) {
  ChildProcess holder([](ChildProcess::Control &c) {
    if (KVLIBFileLock(0x105, 5) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return KVLIBFileUnlock(0x100) == 0 ? 0 : 2;
  });
  ASSERT_TRUE(holder.WaitReady());
  // Tried without and with time to wait; the holder keeps the lock throughout, so both fail.
  EXPECT_EQ(-1, KVLIBFileLock(0x105, 0));
  EXPECT_EQ(-1, KVLIBFileLock(0x105, 1));
  EXPECT_TRUE(kovaha::test::Sleeps().empty());  // polled with nanosleep, not the caller's sleep(3)
  EXPECT_EQ(-1, KVLIBFileUnlock(0x100));        // a failed take holds nothing
  holder.Go();
  // The child's 0 confirms that its own unlock worked, and after Wait the lock is surely free to
  // take.
  EXPECT_EQ(0, holder.Wait());
  EXPECT_EQ(0, KVLIBFileLock(0x105, 5));
  EXPECT_EQ(0, KVLIBFileUnlock(0x100));
}

TEST_F(HostnameLockTest, UnlockReleasesForOthersAndOnlyOnce) {
  ASSERT_EQ(0, KVLIBFileLock(0x105, 5));
  ASSERT_EQ(0, KVLIBFileUnlock(0x100));
  EXPECT_EQ(-1, KVLIBFileUnlock(0x100));
  // A new process takes it without waiting, so the first unlock did release it and the failed
  // second one did no harm.
  ChildProcess taker([](ChildProcess::Control &) { return KVLIBFileLock(0x105, 0) == 0 ? 0 : 1; });
  EXPECT_EQ(0, taker.Wait());
}

TEST_F(HostnameLockTest, PlantedLinkIsReplacedNotFollowed) {
  // The target is missing; opening the lock through the link would create it.
  Symlink(kLockFile, Path("/tmp/elsewhere"));
  EXPECT_EQ(0, KVLIBFileLock(0x105, 0));
  EXPECT_EQ(0, KVLIBFileUnlock(0x100));
  EXPECT_FALSE(Exists("/tmp/elsewhere"));
  EXPECT_EQ(0644, FileMode(kLockFile));
}

}  // namespace
