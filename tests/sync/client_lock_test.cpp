// SPDX-License-Identifier: LGPL-2.1-or-later
// The client lock: one client at a time, taken without waiting, never through a planted
// link, and never on a lock file that its holder has just removed.
//
// The test executable defines flock, so a test can make the lock fail for another reason
// than a holder, or remove the lock file between the client's open and its lock, as a
// holder ending its conversation at that moment would.
#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/fixed_paths.h"
#include "fakes/lsyncd/fake_lsyncd.h"
#include "harness/harness.h"
#include "kovaha_state.h"
#include "kovaha_sync.h"

namespace {

int g_flockCalls = 0;
std::function<int(int fd, int op)> g_beforeFlock;  // non-zero: fail with that errno

}  // namespace

extern "C" int flock(int fd, int op) {
  ++g_flockCalls;
  if (g_beforeFlock) {
    int err = g_beforeFlock(fd, op);
    if (err != 0) {
      errno = err;
      return -1;
    }
  }
  return static_cast<int>(syscall(SYS_flock, fd, op));
}

namespace kovaha::test {
namespace {

class ClientLockTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    g_flockCalls = 0;
    g_beforeFlock = nullptr;
    daemon_ = std::make_unique<FakeLsyncd>(Root());
    daemon_->Reply().Line("0");
    daemon_->Start();
  }
  void TearDown() override {
    g_beforeFlock = nullptr;
    SandboxTest::TearDown();
  }
  bool LockFilePresent() const { return Exists(kPathLsyncdClientLock); }

  std::unique_ptr<FakeLsyncd> daemon_;
  char buf_[256] = {0};
  int lockFd_ = -1;
};

// A second client, in another process, is turned away at once while the first one talks;
// the first keeps its lock file and its conversation.
TEST_F(ClientLockTest, SecondClientGetsMinusThreeAndTheFirstKeepsItsLockFile) {
  ASSERT_EQ(0, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  ChildProcess second([](ChildProcess::Control &) {
    char buf[256];
    int lockFd = -1;
    int rc = SendCmd(SYNC_CMD_EVENTS, buf, sizeof buf, lockFd);
    return lockFd == -1 ? -rc : 100;
  });
  EXPECT_EQ(3, second.Wait());
  EXPECT_TRUE(LockFilePresent());

  int dataFd = -1;
  ASSERT_EQ(0, GetDataPipe(dataFd));
  EXPECT_EQ(0, ReadLine(dataFd, buf_, sizeof buf_));
  EXPECT_STREQ("0", buf_);
  EXPECT_EQ(0, SystemSyncExit(dataFd, lockFd_));
  EXPECT_FALSE(LockFilePresent());
  EXPECT_EQ(std::vector<int>{SYNC_CMD_EVENTS}, daemon_->WaitForCommands(1));
}

// The caller holds the lock and the data pipe until it ends the conversation; a tool the
// library runs in between must not hold them too (it would keep other clients out).
TEST_F(ClientLockTest, AToolRunDuringAConversationInheritsNeitherTheLockNorThePipe) {
  ASSERT_EQ(0, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  int dataFd = -1;
  ASSERT_EQ(0, GetDataPipe(dataFd));
  EnableHa();
  InstallFakeTool(kPathServiceScript);
  EXPECT_EQ(0, KOVAHAStop());
  EXPECT_EQ(1u, ToolCalls(kPathServiceScript).size());
  EXPECT_THAT(TakeInheritedDescriptors(), ::testing::IsEmpty());
  EXPECT_EQ(0, SystemSyncExit(dataFd, lockFd_));
}

// The lock file lies in world-writable /tmp: a planted link or folder is moved aside for a
// lock file of the client's own, never followed or entered; where nothing can be made the
// lock is unobtainable.
TEST_F(ClientLockTest, PlantedThingsAreMovedAsideAndNoPlaceForTheLockIsMinusEleven) {
  Symlink(kPathLsyncdClientLock, Path("/elsewhere.lock"));
  ASSERT_EQ(0, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_FALSE(Exists("/elsewhere.lock"));
  EXPECT_EQ(0600, FileMode(kPathLsyncdClientLock));
  EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));

  Remove(kPathLsyncdClientLock);
  MakeDir(kPathLsyncdClientLock);
  WriteFile(std::string(kPathLsyncdClientLock) + "/inside", "");
  ASSERT_EQ(0, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(0600, FileMode(kPathLsyncdClientLock));
  EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));

  Remove("/tmp");
  WriteFile("/tmp", "");
  lockFd_ = -1;
  EXPECT_EQ(SYNC_ERR_LOCK_OPEN, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(-1, lockFd_);
}

TEST_F(ClientLockTest, LockRefusedForAnotherReasonIsMinusTwelve) {
  WriteFile(kPathLsyncdClientLock, "");
  g_beforeFlock = [](int, int) { return ENOLCK; };
  EXPECT_EQ(SYNC_ERR_LOCK_REFUSED, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(-1, lockFd_);
  EXPECT_TRUE(LockFilePresent());  // not the client's to remove
  EXPECT_TRUE(daemon_->Commands().empty());
}

// The holder removed the lock file between this client's open and its lock: the lock it
// got is on a file no other client can see, so it starts over on the file at the path.
TEST_F(ClientLockTest, LockOnAFileJustRemovedByItsHolderIsTakenAgain) {
  std::string lockPath = Path(kPathLsyncdClientLock);
  g_beforeFlock = [&](int, int op) {
    if ((op & LOCK_EX) != 0 && g_flockCalls == 1) unlink(lockPath.c_str());
    return 0;
  };
  ASSERT_EQ(0, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(2, g_flockCalls);
  struct stat held, current;
  ASSERT_EQ(0, fstat(lockFd_, &held));
  ASSERT_EQ(0, stat(lockPath.c_str(), &current));
  EXPECT_EQ(current.st_ino, held.st_ino);
  g_beforeFlock = nullptr;
  int dataFd = -1;
  EXPECT_EQ(0, GetDataPipe(dataFd));
  SystemSyncExit(dataFd, lockFd_);
}

}  // namespace
}  // namespace kovaha::test
