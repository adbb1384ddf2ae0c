// SPDX-License-Identifier: LGPL-2.1-or-later
// The command channel against the fake sync daemon: a whole conversation, the drain of
// stale data, the count line, and each way a request fails before or while the reply
// comes in.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "base/scope_guard.h"
#include "base/unique_fd.h"
#include "fakes/lsyncd/fake_lsyncd.h"
#include "harness/harness.h"
#include "kovaha_sync.h"

namespace kovaha::test {
namespace {

class CommandChannelTest : public SandboxTest {
 protected:
  bool LockFilePresent() const { return Exists(kPathLsyncdClientLock); }

  // One conversation up to the count line; ends it and returns the result of SystemSyncInit.
  int CountOfNextReply(int *count) {
    int dataFd = -1, lockFd = -1;
    char buf[256] = {0};
    int rc = SystemSyncInit(SYNC_CMD_STATUS, buf, sizeof buf, dataFd, *count, lockFd);
    SystemSyncExit(dataFd, lockFd);
    return rc;
  }

  char buf_[256] = {0};
  int dataFd_ = -1;
  int lockFd_ = -1;
  int count_ = 77;
};

// A daemon that is not running leaves everything as it was: no lock file, no command byte
// in the command pipe, the data pipe's content undrained.
TEST_F(CommandChannelTest, DaemonNotRunningTouchesNeitherLockFileNorPipes) {
  const std::string pidFiles[] = {"", std::to_string(GonePid()) + "\n"};
  ASSERT_EQ(0, mkfifo(Path(kPathLsyncdFifoCmd).c_str(), 0600));
  ASSERT_EQ(0, mkfifo(Path(kPathLsyncdFifoData).c_str(), 0600));
  UniqueFd command(open(Path(kPathLsyncdFifoCmd).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  UniqueFd data(open(Path(kPathLsyncdFifoData).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(command.valid() && data.valid());
  ASSERT_EQ(6, write(data.get(), "stale\n", 6));

  for (const std::string &pidFile : pidFiles) {
    SCOPED_TRACE(pidFile.empty() ? "no pid file" : "pid file of a process that is gone");
    if (!pidFile.empty()) WriteFile(kPathLsyncdPid, pidFile);
    EXPECT_EQ(SYNC_ERR_NOT_RUNNING, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
    EXPECT_EQ(-1, lockFd_);
    EXPECT_EQ(SYNC_ERR_NOT_RUNNING, SystemSyncInit(SYNC_CMD_STATUS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
    EXPECT_EQ(-1, dataFd_);
    EXPECT_EQ(77, count_);
    EXPECT_EQ(SYNC_ERR_NOT_RUNNING, HASystemSyncCheckConsistency());
    EXPECT_FALSE(LockFilePresent());
  }
  char byte;
  EXPECT_EQ(-1, read(command.get(), &byte, 1));
  EXPECT_EQ(EAGAIN, errno);
  char left[16] = {0};
  EXPECT_EQ(6, read(data.get(), left, sizeof left));
}

TEST_F(CommandChannelTest, ConversationReadsCountAndRecordsAndRemovesTheLockFile) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("2").Line("a:1").Line("b:x:y");
  daemon.Start();
  {
    const mode_t oldMask = umask(0);
    ScopeGuard restoreMask([oldMask] { umask(oldMask); });
    ASSERT_EQ(0, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  }
  EXPECT_EQ(2, count_);
  EXPECT_TRUE(IsOpenFd(dataFd_));
  EXPECT_TRUE(IsOpenFd(lockFd_));
  EXPECT_EQ(0600, FileMode(kPathLsyncdClientLock));  // nobody else may open (and hold) it
  ASSERT_EQ(0, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_STREQ("a:1", buf_);
  ASSERT_EQ(0, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_STREQ("b:x:y", buf_);

  EXPECT_EQ(0, SystemSyncExit(dataFd_, lockFd_));
  EXPECT_FALSE(LockFilePresent());
  EXPECT_FALSE(IsOpenFd(dataFd_));
  EXPECT_FALSE(IsOpenFd(lockFd_));
  EXPECT_EQ(std::vector<int>{SYNC_CMD_EVENTS}, daemon.WaitForCommands(1));
}

TEST_F(CommandChannelTest, CountLineIsReadAsABase10Integer) {
  const std::pair<const char *, int> cases[] = {
      {"3", 3}, {"  -2", -2}, {"+4 records", 4}, {"none", 0}, {"", 0}, {"99999999999", INT_MAX},
  };
  FakeLsyncd daemon(Root());
  for (const auto &c : cases) daemon.Reply().Line(c.first);
  daemon.Start();
  size_t answered = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    int count = 77;
    EXPECT_EQ(0, CountOfNextReply(&count));
    EXPECT_EQ(c.second, count);
    daemon.WaitForCommands(++answered);
  }
}

// What an earlier conversation left unread in the data pipe is thrown away before the
// next command, so it is never taken for the next reply.
TEST_F(CommandChannelTest, StaleReplyDataIsDrainedBeforeTheNextCommand) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("1").Line("old:1").Line("9").Line("stale:2").Keep();
  daemon.Reply().Line("1").Line("fresh:3");
  daemon.Start();
  for (const char *expected : {"old:1", "fresh:3"}) {
    dataFd_ = lockFd_ = -1;
    ASSERT_EQ(0, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
    EXPECT_EQ(1, count_);
    EXPECT_EQ(0, ReadLine(dataFd_, buf_, sizeof buf_));
    EXPECT_STREQ(expected, buf_);
    SystemSyncExit(dataFd_, lockFd_);
    daemon.WaitForCommands(1);
  }
}

// The command pipe cannot take the byte: the lock is held until the caller ends the
// conversation, and nothing is written anywhere else.
TEST_F(CommandChannelTest, UnwritableCommandPipeIsMinusFiveAndExitRemovesTheLock) {
  enum Kind { kNoReader, kMissing, kRegularFile, kSymlinkToFile };
  const std::pair<Kind, const char *> cases[] = {
      {kNoReader, "no process reads it"},
      {kMissing, "missing"},
      {kRegularFile, "a regular file in its place"},
      {kSymlinkToFile, "a symbolic link to a file in its place"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.second);
    FakeLsyncd daemon(Root());
    if (c.first == kNoReader) daemon.NoCommandReader();
    daemon.Start();
    if (c.first != kNoReader) Remove(kPathLsyncdFifoCmd);
    if (c.first == kRegularFile) WriteFile(kPathLsyncdFifoCmd, "keep");
    if (c.first == kSymlinkToFile) {
      WriteFile("/victim", "keep");
      Symlink(kPathLsyncdFifoCmd, Path("/victim"));
    }
    lockFd_ = -1;
    EXPECT_EQ(SYNC_ERR_CMD_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
    EXPECT_TRUE(IsOpenFd(lockFd_));
    EXPECT_TRUE(LockFilePresent());
    EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));
    EXPECT_FALSE(LockFilePresent());
    if (c.first == kRegularFile) {
      EXPECT_EQ("keep", ReadFile(kPathLsyncdFifoCmd));
    }
    if (c.first == kSymlinkToFile) {
      EXPECT_EQ("keep", ReadFile("/victim"));
    }
    daemon.Stop();
    EXPECT_TRUE(daemon.Commands().empty());
  }
}

TEST_F(CommandChannelTest, UnopenableDataPipeIsMinusFour) {
  FakeLsyncd daemon(Root());
  daemon.Start();
  ASSERT_EQ(0, mkfifo(Path("/elsewhere.fifo").c_str(), 0600));
  for (bool symlinked : {false, true}) {
    SCOPED_TRACE(symlinked ? "a symbolic link to a pipe in its place" : "missing");
    Remove(kPathLsyncdFifoData);
    if (symlinked) Symlink(kPathLsyncdFifoData, Path("/elsewhere.fifo"));
    lockFd_ = -1;
    EXPECT_EQ(SYNC_ERR_DATA_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
    EXPECT_TRUE(IsOpenFd(lockFd_));
    EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));
    EXPECT_FALSE(LockFilePresent());

    dataFd_ = 5;
    EXPECT_EQ(SYNC_ERR_DATA_PIPE, GetDataPipe(dataFd_));
    EXPECT_EQ(-1, dataFd_);
  }
  EXPECT_TRUE(daemon.Commands().empty());
}

// The reply must begin within 2 seconds; the data pipe stays open until the caller ends
// the conversation, also when it did not.
TEST_F(CommandChannelTest, ReplyMustBeginWithinTwoSeconds) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Wait(300).Line("1");
  daemon.Reply().Wait(3000).Line("1");
  daemon.Start();
  for (int expected : {0, static_cast<int>(SYNC_ERR_TIMEOUT)}) {
    dataFd_ = lockFd_ = -1;
    count_ = 77;
    EXPECT_EQ(expected, SystemSyncInit(SYNC_CMD_STATUS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
    EXPECT_TRUE(IsOpenFd(dataFd_));
    EXPECT_EQ(expected == 0 ? 1 : 77, count_);
    SystemSyncExit(dataFd_, lockFd_);
    EXPECT_FALSE(LockFilePresent());
    daemon.WaitForCommands(1);
  }
}

void IgnoreAlarm(int) {}

TEST_F(CommandChannelTest, InterruptedReplyWaitIsMinusSix) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Wait(3000).Line("1");
  daemon.Start();
  {
    struct sigaction action = {}, old = {};
    action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the wait is interrupted
    ASSERT_EQ(0, sigaction(SIGALRM, &action, &old));
    ScopeGuard restoreAlarm([&old] { sigaction(SIGALRM, &old, nullptr); });
    struct itimerval timer = {{0, 0}, {0, 100000}};
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &timer, nullptr));

    EXPECT_EQ(SYNC_ERR_WAIT, SystemSyncInit(SYNC_CMD_STATUS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  }
  EXPECT_TRUE(IsOpenFd(dataFd_));
  EXPECT_EQ(0, SystemSyncExit(dataFd_, lockFd_));
  EXPECT_FALSE(LockFilePresent());
}

TEST_F(CommandChannelTest, LineStalledInTheMiddleIsMinusEight) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("1").Send("key:va").Wait(300).Line("lue");
  daemon.Start();
  ASSERT_EQ(0, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  EXPECT_EQ(SYNC_ERR_STALLED, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_EQ(0, SystemSyncExit(dataFd_, lockFd_));
  EXPECT_FALSE(LockFilePresent());
}

// A daemon that writes without ever ending a line never lets a read block: the record line
// and, in the next conversation, the drain of what it still writes both end within the
// channel's wait limit, the line as stalled.
TEST_F(CommandChannelTest, DaemonThatNeverEndsALineIsCutOffAtTheWaitLimit) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("1").Flood();
  daemon.Start();
  ASSERT_EQ(0, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  EXPECT_EQ(SYNC_ERR_STALLED, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_EQ(0, SystemSyncExit(dataFd_, lockFd_));

  dataFd_ = lockFd_ = -1;
  EXPECT_EQ(SYNC_ERR_STALLED, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  EXPECT_EQ(0, SystemSyncExit(dataFd_, lockFd_));
  EXPECT_FALSE(LockFilePresent());
}

TEST_F(CommandChannelTest, ReplyClosedEarlyIsMinusNine) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("3").Line("a:1").Line("b:2").Close();
  daemon.Start();
  ASSERT_EQ(0, SystemSyncInit(SYNC_CMD_EVENTS, buf_, sizeof buf_, dataFd_, count_, lockFd_));
  EXPECT_EQ(0, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_EQ(0, ReadLine(dataFd_, buf_, sizeof buf_));
  EXPECT_EQ(SYNC_ERR_EOF, ReadLine(dataFd_, buf_, sizeof buf_));
  SystemSyncExit(dataFd_, lockFd_);
}

// The check is one command byte, no reply, and the lock released at once.
TEST_F(CommandChannelTest, ConsistencyCheckSendsCommandFourAndReleasesTheLock) {
  FakeLsyncd daemon(Root());
  daemon.Reply();
  daemon.Reply().Line("0");
  daemon.Start();
  EXPECT_EQ(0, HASystemSyncCheckConsistency());
  EXPECT_FALSE(LockFilePresent());
  EXPECT_EQ(std::vector<int>{SYNC_CMD_CHECK_CONSISTENCY}, daemon.WaitForCommands(1));
  int count = 77;
  EXPECT_EQ(0, CountOfNextReply(&count));  // the next client is not kept out
  EXPECT_EQ(0, count);
  EXPECT_EQ((std::vector<int>{SYNC_CMD_CHECK_CONSISTENCY, SYNC_CMD_STATUS}), daemon.WaitForCommands(2));
}

TEST_F(CommandChannelTest, ExitResultIsThatOfRemovingTheLockFile) {
  WriteFile(kPathLsyncdClientLock, "");
  EXPECT_EQ(0, SystemSyncExit(-1, -1));
  EXPECT_TRUE(LockFilePresent());  // not held, so not ours to remove

  Remove(kPathLsyncdClientLock);
  FakeLsyncd daemon(Root());
  daemon.NoCommandReader();
  daemon.Start();
  ASSERT_EQ(SYNC_ERR_CMD_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));  // lock held
  Remove(kPathLsyncdClientLock);
  EXPECT_EQ(-1, SystemSyncExit(-1, lockFd_));
  EXPECT_FALSE(IsOpenFd(lockFd_));
}

TEST(ToBoolTest, OnlyTheExactWordTrueIsTrue) {
  const std::pair<const char *, int> cases[] = {
      {"true", 1}, {"True", 0}, {"TRUE", 0}, {"true ", 0}, {" true", 0}, {"yes", 0}, {"1", 0}, {"", 0}, {"false", 0},
  };
  for (const auto &c : cases) {
    std::string text = c.first;
    EXPECT_EQ(c.second, ToBool(text.data())) << '"' << c.first << '"';
  }
  EXPECT_EQ(0, ToBool(nullptr));
}

// Only pipes of ours count (root's, as the daemon makes them, or the caller's own, that no
// one else may write): another user's FIFO at a pipe's name could answer in the daemon's
// place, so it is refused like a missing pipe.
TEST_F(CommandChannelTest, PipesThatAreNotOursAreRefused) {
  KOVAHA_REQUIRE_ROOT();
  FakeLsyncd daemon(Root());
  daemon.Start();
  const struct passwd *nobody = getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  const std::string data = Path(kPathLsyncdFifoData), command = Path(kPathLsyncdFifoCmd);
  ASSERT_EQ(0, chown(data.c_str(), nobody->pw_uid, nobody->pw_gid));
  EXPECT_EQ(SYNC_ERR_DATA_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));
  ASSERT_EQ(0, chown(data.c_str(), 0, 0));
  ASSERT_EQ(0, chmod(data.c_str(), 0622));
  lockFd_ = -1;
  EXPECT_EQ(SYNC_ERR_DATA_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));
  ASSERT_EQ(0, chmod(data.c_str(), 0600));
  ASSERT_EQ(0, chown(command.c_str(), nobody->pw_uid, nobody->pw_gid));
  lockFd_ = -1;
  EXPECT_EQ(SYNC_ERR_CMD_PIPE, SendCmd(SYNC_CMD_EVENTS, buf_, sizeof buf_, lockFd_));
  EXPECT_EQ(0, SystemSyncExit(-1, lockFd_));
  EXPECT_TRUE(daemon.Commands().empty());
}

}  // namespace
}  // namespace kovaha::test
