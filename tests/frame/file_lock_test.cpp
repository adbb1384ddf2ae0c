// SPDX-License-Identifier: LGPL-2.1-or-later
// Operation locks: the exported table, exclusion between processes, the retry polling,
// and the handle left null on every failure.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/trust_helpers.h"
#include "harness/harness.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class FileLockTest : public SandboxTest {
 protected:
  // What another user's thing at fixed became: the one name beside it that begins
  // "<name>.not-ours.", or "" when there is none (or more than one).
  std::string MovedAside(const std::string &fixed) const {
    const std::string folder = fixed.substr(0, fixed.rfind('/'));
    const std::string start = fixed.substr(fixed.rfind('/') + 1) + ".not-ours.";
    std::string found;
    for (const std::string &name : ListDir(folder)) {
      if (name.compare(0, start.size(), start) != 0) continue;
      if (!found.empty()) return "";
      found = folder + "/" + name;
    }
    return found;
  }
  uid_t FileOwner(const std::string &fixed) const {
    struct stat st;
    return lstat(Path(fixed).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  }
  ::testing::AssertionResult WarnedMovedAside(const std::string &fixed, const std::string &aside) {
    return Logged(LOG_WARNING, Path(fixed) + " is not ours: moved aside to " + Path(aside));
  }
};

// Takes and releases every kind of lock: 0, or 1 + the first row that failed.
int TakeEveryLock() {
  for (int row = 0; row < HA_FILE_LOCK_COUNT; ++row) {
    FILE *lock = nullptr;
    if (HAFileLock(&lock, rgshalckList[row].type, 0) != 0 || HAFileUnlock(&lock) != 0) return 1 + row;
  }
  return 0;
}

TEST_F(FileLockTest, TableHoldsEveryKindWithItsFileInTypeOrder) {
  const char *const files[HA_FILE_LOCK_COUNT] = {
      "/tmp/ha/.ha.space.lock",        "/tmp/ha/.ha.infoset.lock",          "/tmp/ha/.ha.upgrade.lock",
      "/tmp/ha/.ha.kovalog.send.lock", "/tmp/ha/.ha.space.check.task.lock", "/tmp/ha/.ha.load_overview.lock",
      "/tmp/ha/.ha.load_space.lock",   "/tmp/ha/.ha.crm_operation.lock",    "/tmp/ha/.ha.disk_info.lock",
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
  EXPECT_EQ(0600, FileMode("/tmp/ha/.ha.upgrade.lock") & 0607);
  const std::string aside = MovedAside("/tmp/ha/.ha.upgrade.lock");
  ASSERT_NE("", aside);
  EXPECT_EQ("keep me\n", ReadFile(aside)) << "the link is kept as it was, beside ours";
  EXPECT_TRUE(WarnedMovedAside("/tmp/ha/.ha.upgrade.lock", aside));
  EXPECT_EQ(1, LogCount(LOG_WARNING, Path("/tmp/ha/.ha.upgrade.lock") + " is not ours: moved aside to " + Path(aside)));
}

// A lock folder that is not a real folder of ours (a link, another user's, one others may
// write) is moved aside whole, with what is in it, and the lock is taken in a folder of
// ours: nothing in the planted one is read, emptied or entered.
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

TEST_P(PlantedLockFolderTest, MovesTheFolderAside) {
  KOVAHA_REQUIRE_ROOT();
  (this->*GetParam().plant)();
  const bool link = std::string(GetParam().label) == "LinkToAnotherFolder";
  FILE *lock = nullptr;
  EXPECT_EQ(0, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
  EXPECT_EQ(0, HAFileUnlock(&lock));
  const std::string aside = MovedAside("/tmp/ha");
  ASSERT_NE("", aside);
  EXPECT_TRUE(WarnedMovedAside("/tmp/ha", aside));
  EXPECT_EQ("precious\n", ReadFile(aside + "/.ha.crm_operation.lock"));
  if (link) {
    EXPECT_EQ("precious\n", ReadFile("/var/lib/victim/.ha.crm_operation.lock"));
  }
  EXPECT_EQ("", ReadFile("/tmp/ha/.ha.crm_operation.lock"));
  EXPECT_EQ(0u, FileOwner("/tmp/ha"));
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLockFolderTest, ::testing::ValuesIn(kPlantedFolders),
                         [](const ::testing::TestParamInfo<PlantedFolderCase> &info) {
                           return std::string(info.param.label);
                         });

TEST_F(FileLockTest, MakesAMissingFolderAsItsOwnAndUsesIt) {
  FILE *lock = nullptr;
  ASSERT_EQ(0, HAFileLock(&lock, HA_LOCK_SPACE, 0));
  EXPECT_EQ(0, HAFileUnlock(&lock));
  struct stat st;
  ASSERT_EQ(0, lstat(Path("/tmp/ha").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(geteuid(), st.st_uid);
  EXPECT_EQ(0u, st.st_mode & S_IRWXO);
  EXPECT_THAT(LogMessages(), IsEmpty());
  if (geteuid() != 0) return;
  // Root's and the lock group's, which its members' files in it take on.
  EXPECT_EQ(LockGroup(), st.st_gid);
  EXPECT_EQ(02770u, st.st_mode & 07777);
  ASSERT_EQ(0, lstat(Path("/tmp/ha/.ha.space.lock").c_str(), &st));
  EXPECT_EQ(LockGroup(), st.st_gid);
  EXPECT_EQ(0660u, st.st_mode & 07777);
}

// Root and the web-API callers (members of the lock group) share every operation lock,
// whichever of them takes one first after boot: each takes every kind, and one's lock
// holds the other off. A user who is neither can open no lock file, so holds none.
TEST_F(FileLockTest, RootAndTheGroupShareEveryLockWhicheverComesFirst) {
  KOVAHA_REQUIRE_ROOT();
  ASSERT_NE(static_cast<gid_t>(-1), LockGroup());
  for (const bool memberFirst : {true, false}) {
    SCOPED_TRACE(memberFirst ? "a member first" : "root first");
    Remove("/tmp/ha");
    if (memberFirst) {
      ASSERT_EQ(0, AsLockGroupMember(TakeEveryLock));
    }
    EXPECT_EQ(0, TakeEveryLock());
    if (!memberFirst) {
      EXPECT_EQ(0, AsLockGroupMember(TakeEveryLock));
    }
    EXPECT_EQ(0u, FileOwner("/tmp/ha")) << "root takes over the folder a member made";
    EXPECT_EQ(0, AsNobody([this] {
                for (int row = 0; row < HA_FILE_LOCK_COUNT; ++row) {
                  FILE *lock = nullptr;
                  if (HAFileLock(&lock, rgshalckList[row].type, 0) == 0) return 1 + row;
                  if (open(Path(rgshalckList[row].path).c_str(), O_RDONLY | O_CLOEXEC) >= 0) return 20 + row;
                }
                return 0;
              }));
    FILE *held = nullptr;
    ASSERT_EQ(0, HAFileLock(&held, HA_LOCK_CRM_OPERATION, 0));
    EXPECT_EQ(0, AsLockGroupMember([] {
                FILE *lock = nullptr;
                return HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0) == -1 ? 0 : 1;
              }));
    EXPECT_EQ(0, HAFileUnlock(&held));
  }
}

// The folder and lock files of the last version (root's alone: 0755, 0600) are opened to
// the group by root's next lock. Widening takes nothing from anyone, so the lock file stays
// the same file and a holder of it still holds the lock.
TEST_F(FileLockTest, TheLastVersionsRootOnlyLocksAreOpenedToTheGroup) {
  KOVAHA_REQUIRE_ROOT();
  MakeDir("/tmp/ha", 0755);
  WriteFile("/tmp/ha/.ha.space.lock", "", 0600);
  struct stat before, after;
  ASSERT_EQ(0, lstat(Path("/tmp/ha/.ha.space.lock").c_str(), &before));
  EXPECT_EQ(1, AsLockGroupMember(TakeEveryLock)) << "root's 0600 file is closed to the group until root comes";
  EXPECT_EQ(0, TakeEveryLock());
  ASSERT_EQ(0, lstat(Path("/tmp/ha/.ha.space.lock").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(LockGroup(), after.st_gid);
  EXPECT_EQ(0660, FileMode("/tmp/ha/.ha.space.lock"));
  EXPECT_EQ(02770, FileMode("/tmp/ha") & 07777);
  EXPECT_EQ(0, AsLockGroupMember(TakeEveryLock));
}

// An older version's lock file that others could open (root's, 0644) may be held open by
// one of them already: narrowing its mode would not take that back. It is replaced by a
// new file, so root's lock is root's and the group's again.
TEST_F(FileLockTest, AnOldLockFileOthersCouldOpenIsReplacedNotNarrowed) {
  KOVAHA_REQUIRE_ROOT();
  MakeDir("/tmp/ha", 0755);
  WriteFile("/tmp/ha/.ha.crm_operation.lock", "", 0644);
  const std::string path = Path("/tmp/ha/.ha.crm_operation.lock");
  ChildProcess holder([&](ChildProcess::Control &control) {
    const struct passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
      return kCannot;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return 1;
    control.Ready();
    control.WaitGo();
    return 0;
  });
  ASSERT_TRUE(holder.WaitReady());
  FILE *lock = nullptr;
  EXPECT_EQ(0, HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0));
  EXPECT_EQ(0660, FileMode("/tmp/ha/.ha.crm_operation.lock"));
  EXPECT_EQ(0, AsLockGroupMember([] {
              FILE *other = nullptr;
              return HAFileLock(&other, HA_LOCK_CRM_OPERATION, 0) == -1 ? 0 : 1;
            }))
      << "the member meets root's lock on the new file";
  EXPECT_EQ(0, HAFileUnlock(&lock));
  holder.Go();
  EXPECT_EQ(0, holder.Wait());
}

}  // namespace
}  // namespace kovaha::test
