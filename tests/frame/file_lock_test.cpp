// SPDX-License-Identifier: LGPL-2.1-or-later
// Operation locks: the exported table, exclusion between processes, the retry polling,
// and the handle left null on every failure.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness/harness.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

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

// A lock the handle holds when a later call on it fails stays held, with its stream in the
// handle: another process must not get it while the caller still works under it.
TEST_F(FileLockTest, AFailedLockKeepsTheLockTheHandleHeld) {
  // Holds the log-send lock in another process, so a call for it fails as busy.
  ChildProcess busy([](ChildProcess::Control &c) {
    FILE *lock = nullptr;
    if (HAFileLock(&lock, HA_LOCK_LOG_SEND, 0) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return 0;
  });
  ASSERT_TRUE(busy.WaitReady());
  const struct {
    const char *what;
    HA_FILE_LOCK_TYPE type;
    const char *line;
  } failures[] = {
      {"a type not in the table", static_cast<HA_FILE_LOCK_TYPE>(10), "Error file lock type : 10"},
      {"a lock held elsewhere", HA_LOCK_LOG_SEND, nullptr},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.what);
    ClearLogs();
    FILE *lock = nullptr;
    ASSERT_EQ(0, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
    FILE *const held = lock;
    EXPECT_EQ(-1, HAFileLock(&lock, f.type, 0));
    EXPECT_EQ(held, lock);
    if (f.line != nullptr) {
      EXPECT_TRUE(Logged(LOG_ERR, f.line));
    }
    ChildProcess other([](ChildProcess::Control &) {
      FILE *mine = nullptr;
      return HAFileLock(&mine, HA_LOCK_CRM_OPERATION, 0) == -1 ? 0 : 1;
    });
    EXPECT_EQ(0, other.Wait()) << "another process got the lock";
    EXPECT_EQ(0, HAFileUnlock(&lock));
  }
  busy.Go();
  EXPECT_EQ(0, busy.Wait());

  FILE *none = nullptr;
  EXPECT_EQ(-1, HAFileLock(&none, static_cast<HA_FILE_LOCK_TYPE>(10), 0));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(-1, HAFileLock(nullptr, HA_LOCK_SPACE, 0));
  EXPECT_TRUE(Logged(LOG_ERR, "Error parameter"));
}

TEST_F(FileLockTest, ReplacesASymbolicLinkPlantedAtTheLockFile) {
  WriteFile("/etc/precious", "keep me\n");
  MakeDir("/tmp/ha");
  Symlink("/tmp/ha/.ha.upgrade.lock", Path("/etc/precious"));
  FILE *lock = nullptr;
  EXPECT_EQ(0, HAFileLock(&lock, HA_LOCK_UPGRADE, 0));
  EXPECT_EQ(0, HAFileUnlock(&lock));
  EXPECT_EQ("keep me\n", ReadFile("/etc/precious")) << "the link's target must not be emptied";
  EXPECT_EQ(0600, FileMode("/tmp/ha/.ha.upgrade.lock"));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

// A lock folder that is not a real folder of ours, closed to everyone else, is not used:
// a link is replaced by a folder of ours; a folder that stays (it holds files) makes the
// lock fail with its usual line, after one naming the folder; nothing in it is emptied.
class PlantedLockFolderTest;

struct PlantedFolderCase {
  const char *label;
  // Leaves a victim file reachable as /tmp/ha/.ha.crm_operation.lock.
  void (PlantedLockFolderTest::*plant)();
};

void PrintTo(const PlantedFolderCase &c, std::ostream *os) { *os << c.label; }

constexpr uid_t kNobody = 65534;

class PlantedLockFolderTest : public FileLockTest, public ::testing::WithParamInterface<PlantedFolderCase> {
 public:
  void LinkToAnotherFolder() {
    PlantFolder("/var/lib/victim", 0755, 0);
    Symlink("/tmp/ha", Path("/var/lib/victim"));
    ASSERT_EQ(0, lchown(Path("/tmp/ha").c_str(), kNobody, kNobody));
  }
  void FolderOfAnotherUser() { PlantFolder("/tmp/ha", 0755, kNobody); }
  void FolderOthersMayWrite() { PlantFolder("/tmp/ha", 0777, 0); }
  void FolderTheGroupMayWrite() { PlantFolder("/tmp/ha", 0775, 0); }

 private:
  // The folder and the victim file in it, as user owner would have left them.
  void PlantFolder(const std::string &fixed, mode_t mode, uid_t owner) {
    MakeDir(fixed, mode);
    WriteFile(fixed + "/.ha.crm_operation.lock", "precious\n");
    ASSERT_EQ(0, lchown(Path(fixed).c_str(), owner, owner));
    ASSERT_EQ(0, lchown(Path(fixed + "/.ha.crm_operation.lock").c_str(), owner, owner));
  }
};

const PlantedFolderCase kPlantedFolders[] = {
    {"LinkToAnotherFolder", &PlantedLockFolderTest::LinkToAnotherFolder},
    {"FolderOfAnotherUser", &PlantedLockFolderTest::FolderOfAnotherUser},
    {"FolderOthersMayWrite", &PlantedLockFolderTest::FolderOthersMayWrite},
    {"FolderTheGroupMayWrite", &PlantedLockFolderTest::FolderTheGroupMayWrite},
};

TEST_P(PlantedLockFolderTest, RefusesTheFolder) {
  KOVAHA_REQUIRE_ROOT();
  (this->*GetParam().plant)();
  const bool link = std::string(GetParam().label) == "LinkToAnotherFolder";
  FILE *lock = nullptr;
  if (link) {
    EXPECT_EQ(0, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
    EXPECT_EQ(0, HAFileUnlock(&lock));
    EXPECT_EQ("precious\n", ReadFile("/var/lib/victim/.ha.crm_operation.lock"));
    EXPECT_THAT(LogMessages(), IsEmpty());
    return;
  }
  EXPECT_EQ(-1, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
  EXPECT_EQ(nullptr, lock);
  EXPECT_EQ("precious\n", ReadFile("/tmp/ha/.ha.crm_operation.lock"));
  ASSERT_EQ(3u, LogMessages().size());
  EXPECT_EQ(Path("/tmp/ha/") + " is not ours: refused", LogMessages()[0]);
  EXPECT_THAT(LogMessages()[2], StartsWith("failed to fopen " + Path("/tmp/ha/.ha.crm_operation.lock") + ", errno="));
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLockFolderTest, ::testing::ValuesIn(kPlantedFolders),
                         [](const ::testing::TestParamInfo<PlantedFolderCase> &info) { return std::string(info.param.label); });

TEST_F(FileLockTest, MakesAMissingFolderAsItsOwnAndUsesIt) {
  FILE *lock = nullptr;
  ASSERT_EQ(0, HAFileLock(&lock, HA_LOCK_SPACE, 0));
  EXPECT_EQ(0, HAFileUnlock(&lock));
  struct stat st;
  ASSERT_EQ(0, lstat(Path("/tmp/ha").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(geteuid(), st.st_uid);
  EXPECT_EQ(0u, st.st_mode & (S_IWGRP | S_IWOTH));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
