// Operation locks: the exported table, exclusion between processes, the retry polling,
// and the handle left null on every failure.
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <string>

#include "harness/harness.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FileLockTest : public SandboxTest {};

TEST_F(FileLockTest, TableHoldsEveryKindWithItsFileInTypeOrder) {
  const char *const files[HA_FILE_LOCK_COUNT] = {
      "/tmp/ha/.ha.space.lock",          "/tmp/ha/.ha.infoset.lock",       "/tmp/ha/.ha.upgrade.lock",
      "/tmp/ha/.ha.kovalog.send.lock",   "/tmp/ha/.ha.space.check.task.lock", "/tmp/ha/.ha.load_overview.lock",
      "/tmp/ha/.ha.load_space.lock",     "/tmp/ha/.ha.crm_operation.lock", "/tmp/ha/.ha.disk_info.lock",
      "/tmp/ha/.ha.hb_operation.lock",
  };
  for (int row = 0; row < HA_FILE_LOCK_COUNT; ++row) {
    EXPECT_EQ(row, static_cast<int>(rgshalckList[row].type));
    EXPECT_STREQ(files[row], rgshalckList[row].path);
    EXPECT_EQ(row, HAFindLockType(static_cast<HA_FILE_LOCK_TYPE>(row)));
  }
  EXPECT_EQ(-1, HAFindLockType(static_cast<HA_FILE_LOCK_TYPE>(10)));
  EXPECT_EQ(-1, HAFindLockType(static_cast<HA_FILE_LOCK_TYPE>(-1)));
}

TEST_F(FileLockTest, ExcludesAnotherProcessUntilItUnlocks) {
  ChildProcess holder([](ChildProcess::Control &c) {
    FILE *lock = nullptr;
    if (HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return HAFileUnlock(&lock) == 0 && lock == nullptr ? 0 : 2;
  });
  ASSERT_TRUE(holder.WaitReady());

  FILE *lock = nullptr;
  EXPECT_EQ(-1, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
  EXPECT_EQ(nullptr, lock);
  EXPECT_THAT(Sleeps(), IsEmpty()) << "retries 0 is one attempt and no wait";

  EXPECT_EQ(-1, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 2));
  EXPECT_EQ(nullptr, lock);
  EXPECT_THAT(Sleeps(), ElementsAre(1u, 1u)) << "three attempts one second apart";
  EXPECT_THAT(LogMessages(), IsEmpty()) << "a busy lock is the caller's to report";

  // Each kind has a file of its own.
  FILE *other = nullptr;
  EXPECT_EQ(0, HAFileLock(&other, HA_LOCK_LOG_SEND, 0));
  EXPECT_EQ(0, HAFileUnlock(&other));

  holder.Go();
  ASSERT_EQ(0, holder.Wait());
  ClearSleeps();
  ASSERT_EQ(0, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 2));
  ASSERT_NE(nullptr, lock);
  EXPECT_THAT(Sleeps(), IsEmpty());
  // The lock must not leak into the tools the holder runs.
  EXPECT_TRUE(fcntl(fileno(lock), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(Exists("/tmp/ha/.ha.crm_operation.lock"));

  EXPECT_EQ(0, HAFileUnlock(&lock));
  EXPECT_EQ(nullptr, lock);
  EXPECT_EQ(-1, HAFileUnlock(&lock)) << "a second unlock finds nothing held";
  EXPECT_EQ(-1, HAFileUnlock(nullptr));
}

TEST_F(FileLockTest, FailedLockLeavesTheHandleNullAndClosesWhatItHeld) {
  FILE *lock = fopen(Path("/tmp/unrelated").c_str(), "we");
  ASSERT_NE(nullptr, lock);
  int fd = fileno(lock);
  EXPECT_EQ(-1, HAFileLock(&lock, static_cast<HA_FILE_LOCK_TYPE>(10), 0));
  EXPECT_EQ(nullptr, lock);
  EXPECT_FALSE(IsOpenFd(fd));
  EXPECT_TRUE(Logged(LOG_ERR, "Error file lock type : 10"));

  EXPECT_EQ(-1, HAFileLock(nullptr, HA_LOCK_SPACE, 0));
  EXPECT_TRUE(Logged(LOG_ERR, "Error parameter"));
}

TEST_F(FileLockTest, RefusesASymbolicLinkPlantedAtTheLockFile) {
  WriteFile("/etc/precious", "keep me\n");
  MakeDir("/tmp/ha");
  Symlink("/tmp/ha/.ha.upgrade.lock", Path("/etc/precious"));
  FILE *lock = nullptr;
  EXPECT_EQ(-1, HAFileLock(&lock, HA_LOCK_UPGRADE, 0));
  EXPECT_EQ(nullptr, lock);
  EXPECT_EQ("keep me\n", ReadFile("/etc/precious")) << "the link's target must not be emptied";
  EXPECT_TRUE(Logged(LOG_ERR, "failed to fopen " + Path("/tmp/ha/.ha.upgrade.lock") + ", errno=" + strerror(ELOOP)));
}

}  // namespace
}  // namespace kovaha::test
