// SPDX-License-Identifier: LGPL-2.1-or-later
// Everything the library opens under /tmp follows one rule, whoever planted what is found
// there: a root caller meets files, links, hard links, FIFOs and folders that user nobody
// left at the library's fixed paths, and a caller running as nobody meets the files root
// made. Planted things never change an answer, never hold a call, never lead a write
// elsewhere; root's files are trusted by every caller.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/trust_helpers.h"
#include "base/trusted_file.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TrustedFileTest : public SandboxTest {
 protected:
  // Writes content at fixed and hands it to nobody, as if nobody had planted it.
  void PlantAsNobody(const std::string &fixed, const std::string &content, mode_t mode = 0644) {
    WriteFile(fixed, content, mode);
    ASSERT_TRUE(GiveToNobody(Path(fixed)));
  }
  uid_t Owner(const std::string &fixed) const {
    struct stat st;
    return lstat(Path(fixed).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  }
  bool IsRegularFile(const std::string &fixed) const {
    struct stat st;
    return lstat(Path(fixed).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
};

// A marker that nobody planted is no marker: every answer stays the one it would be
// without it, and a marker of root's next to it still counts.
TEST_F(TrustedFileTest, MarkersPlantedByAnotherUserAreNotSeen) {
  KOVAHA_REQUIRE_ROOT();
  struct Case {
    const char *what;
    std::function<void()> setUp;  // root's own state, before the plant
    const char *marker;
    std::function<int()> ask;
    int expected;
  } cases[] = {
      {"HA enabled", [] {}, kPathHaRunning, [] { return KOVAHAIsRunning(); }, 0},
      {"HA not enabled",
       [&] {
         WriteFile(kPathInfoDefaults, "support_ha=\"yes\"\n");
         WriteFile(kPathInfo, "runha=\"yes\"\n");
       },
       kPathHaNotRunning, [] { return KOVAHAIsRunning(); }, 1},
      {"the active role", [&] { EnableHa(); }, kPathRoleActive, [] { return KOVAHAIsActive(); }, 0},
      {"the passive binding", [] {}, kPathPassiveIsBinding, [] { return HAIsBinding(); }, 0},
      {"a binding step", [] {}, kPathHaStatus, [] { return HAIsBinding(); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *fixed : {kPathHaRunning, kPathHaNotRunning, kPathRoleActive, kPathPassiveIsBinding, kPathHaStatus,
                              kPathInfo, kPathInfoDefaults})
      Remove(fixed);
    c.setUp();
    PlantAsNobody(c.marker, "BINDING=\"1\"\n");
    EXPECT_EQ(c.expected, c.ask());
  }
}

// Hard links and links to root's files are not root's files: the host-identity file that
// is one does not decide which node this is.
TEST_F(TrustedFileTest, AHardLinkToRootsFileIsNotRootsFile) {
  KOVAHA_REQUIRE_ROOT();
  WriteFile("/var/lib/ha/ha.hostname.original", "nodeA");
  WriteFile("/var/lib/ha/other", "nodeB");
  ASSERT_EQ(0, link(Path("/var/lib/ha/other").c_str(), Path(kPathHostnameOriginalTmp).c_str()));
  char buf[64] = {0};
  EXPECT_EQ(1, GetLocalHostname(buf));
  EXPECT_STREQ("nodeA", buf);
}

// A write to the status file never leads anywhere else, never keeps the planted file's
// owner, never copies in what a link pointed at.
TEST_F(TrustedFileTest, TheStatusFileThatIsNotOursIsReplacedByRootsOwn) {
  KOVAHA_REQUIRE_ROOT();
  MakeDir("/secret", 0700);
  WriteFile("/secret/key", "PRIVATE_KEY=abc\n", 0600);
  struct Case {
    const char *what;
    std::function<void()> plant;
  } cases[] = {
      {"a file of nobody's", [&] { PlantAsNobody(kPathHaStatus, "UNBINDING=\"4\"\n"); }},
      {"a link to a root-only file", [&] { Symlink(kPathHaStatus, Path("/secret/key")); }},
      {"a hard link to a root-only file",
       [&] { ASSERT_EQ(0, link(Path("/secret/key").c_str(), Path(kPathHaStatus).c_str())); }},
      {"a file others may write", [&] { WriteFile(kPathHaStatus, "UNBINDING=\"4\"\n", 0666); }},
      {"an empty folder", [&] { MakeDir(kPathHaStatus); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Remove(kPathHaStatus);
    c.plant();
    EXPECT_EQ(0, BindingProgressSet(BINDING_PROGRESS_DONE));
    EXPECT_TRUE(IsRegularFile(kPathHaStatus));
    EXPECT_EQ(0u, Owner(kPathHaStatus));
    EXPECT_EQ("BINDING=\"" + std::to_string(BINDING_PROGRESS_DONE) + "\"\n", ReadFile(kPathHaStatus));
    EXPECT_EQ("PRIVATE_KEY=abc\n", ReadFile("/secret/key"));
  }
}

// A status file far larger than any real one is not read whole: it counts as unreadable.
TEST_F(TrustedFileTest, AHugeStatusFileIsNotReadWhole) {
  WriteFile(kPathHaStatus, "BINDING=\"1\"\n");
  ASSERT_EQ(0, truncate(Path(kPathHaStatus).c_str(), 1 << 20));  // sparse: the rest is holes
  EXPECT_EQ(0, HAIsBinding());
  _tag_BindingProgress step;
  EXPECT_EQ(-1, BindingProgressGet(&step));
}

// A FIFO at a fixed path in /tmp never holds a call: it is not ours, so it is missing for
// a read and replaced for a write.
TEST_F(TrustedFileTest, FifosPlantedAtFixedPathsHoldNoCall) {
  for (const char *fixed : {kPathHaStatus, kPathPlatformHostnameLock, kPathHostnameOriginalTmp, kPathHaConfCache})
    ASSERT_EQ(0, mkfifo(Path(fixed).c_str(), 0600));
  WriteFile("/var/lib/ha/ha.hostname.original", "nodeA");
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  EXPECT_EQ(0, WithinSeconds(5, [] { return HAIsBinding(); }));
  EXPECT_EQ(0, WithinSeconds(5, [] { return BindingProgressSet(BINDING_PROGRESS_DONE); }));
  EXPECT_EQ(0, WithinSeconds(5, [] { return KVLIBFileLock(0x105, 0) == 0 && KVLIBFileUnlock(0x100) == 0 ? 0 : 1; }));
  EXPECT_EQ(0, WithinSeconds(5, [] { return KOVAHAGetHostDirection(); }));
  EXPECT_TRUE(IsRegularFile(kPathHaStatus));
  EXPECT_TRUE(IsRegularFile(kPathPlatformHostnameLock));
  EXPECT_TRUE(IsRegularFile(kPathHaConfCache));  // the cache filled after the miss
}

// The platform's host-name lock file that another user planted is not used as found: it is
// replaced by root's, open to every user (they all take that lock).
TEST_F(TrustedFileTest, APlantedHostnameLockFileIsReplaced) {
  KOVAHA_REQUIRE_ROOT();
  PlantAsNobody(kPathPlatformHostnameLock, "");
  ASSERT_EQ(0, KVLIBFileLock(0x105, 0));
  EXPECT_EQ(0u, Owner(kPathPlatformHostnameLock));
  EXPECT_EQ(0644, FileMode(kPathPlatformHostnameLock));
  EXPECT_EQ(0, KVLIBFileUnlock(0x100));
}

// /tmp/ha that is a link to a root folder, or a folder of nobody's: the marker calls
// neither read nor make nor remove markers in it.
TEST_F(TrustedFileTest, TheMarkerCallsUseOnlyAFolderOfOurs) {
  KOVAHA_REQUIRE_ROOT();
  MakeDir("/var/lib/victim");
  WriteFile("/var/lib/victim/ha_fake_drbd_secondary", "");
  Symlink("/tmp/ha", Path("/var/lib/victim"));
  EXPECT_EQ(FAKE_DRBD_ROLE_NONE, HANoSpaceFakeDRBDRoleGet());
  EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY));
  EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleClear());
  EXPECT_EQ(-1, HASpaceExpandResizePre("/volume1"));
  EXPECT_EQ(std::vector<std::string>{"ha_fake_drbd_secondary"}, ListDir("/var/lib/victim"));
  EXPECT_TRUE(Logged(LOG_ERR, Path("/tmp/ha/") + " is not ours: refused"));

  Remove("/tmp/ha");
  MakeDir("/tmp/ha");
  PlantAsNobody("/tmp/ha/ha_fake_drbd_primary", "");
  ASSERT_TRUE(GiveToNobody(Path("/tmp/ha")));
  EXPECT_EQ(FAKE_DRBD_ROLE_NONE, HANoSpaceFakeDRBDRoleGet());
  EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_SECONDARY));
  EXPECT_EQ(std::vector<std::string>{"ha_fake_drbd_primary"}, ListDir("/tmp/ha"));
}

// The lock files are the holder's alone: nobody else can open one, so nobody else can hold
// one and make every caller's lock fail.
TEST_F(TrustedFileTest, LockFilesAreClosedToOtherUsers) {
  KOVAHA_REQUIRE_ROOT();
  WriteFile("/tmp/ha/.ha.space.lock", "", 0644);  // as an older version left it
  for (HA_FILE_LOCK_TYPE type : {HA_LOCK_CRM_OPERATION, HA_LOCK_SPACE}) {
    FILE *lock = nullptr;
    ASSERT_EQ(0, HAFileLock(&lock, type, 0));
    ASSERT_EQ(0, HAFileUnlock(&lock));
    const std::string path = Path(rgshalckList[type].path);
    EXPECT_EQ(0660, FileMode(rgshalckList[type].path));
    EXPECT_EQ(0, AsNobody([&] { return open(path.c_str(), O_RDONLY) < 0 ? 0 : 1; })) << path;
  }
}

// Whatever another user left at a fixed name, a folder with files in it included, is moved
// aside whole (renamed beside it, kept for the administrator, named in a WARN line) and the
// writer makes its own: no write fails for good, no read answers from what was planted,
// and nothing of what was planted is read or entered.
TEST_F(TrustedFileTest, AFilledFolderAtAFixedNameIsMovedAsideAndTheWriteGoesOn) {
  KOVAHA_REQUIRE_ROOT();
  struct Case {
    const char *fixed;
    std::function<bool()> write;  // the writer at that name; true when it succeeded
    std::function<bool()> read;   // what readers then answer; true when it is right
  } cases[] = {
      {kPathHaStatus, [] { return BindingProgressSet(BINDING_PROGRESS_DONE) == 0; },
       [] {
         _tag_BindingProgress step;
         return BindingProgressGet(&step) == 0 && step == BINDING_PROGRESS_DONE;
       }},
      {kPathPlatformHostnameLock, [] { return KVLIBFileLock(0x105, 0) == 0 && KVLIBFileUnlock(0x100) == 0; },
       [] { return true; }},
      {kPathRoleActive, [this] { return KVLIBFileTouch(Path(kPathRoleActive).c_str()) == 0; },
       [] { return KOVAHAIsActive() == 1; }},
      // The reader fills the cache after its miss: the fill moves the folder aside, and the
      // reads after it answer from the cache, without a line.
      {kPathHaConfCache,
       [] {
         char value[1024] = {0};
         return KOVAHAGetConf(HA_CONF_HOSTNAME, 0, value, sizeof value) == 0 && std::string(value) == "old";
       },
       [this] {
         ClearLogs();
         WriteHaConf({{"host0", "nodeA"}, {"ha_hostname", "not read"}});
         char value[1024] = {0};
         for (int read = 0; read < 3; ++read)
           if (KOVAHAGetConf(HA_CONF_HOSTNAME, 0, value, sizeof value) != 0 || std::string(value) != "old")
             return false;
         return LogMessages().empty();
       }},
      {kPathFakeDrbdPrimary, [] { return HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY) == 0; },
       [] { return HANoSpaceFakeDRBDRoleGet() == FAKE_DRBD_ROLE_PRIMARY; }},
  };
  EnableHa();
  WriteHaConf({{"host0", "nodeA"}, {"ha_hostname", "old"}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixed);
    const std::string fixed = c.fixed;
    MakeDir(fixed.substr(0, fixed.rfind('/')));
    MakeDir(fixed, 0755);
    WriteFile(fixed + "/inside", "planted\n");
    ASSERT_TRUE(GiveToNobody(Path(fixed + "/inside")));
    ASSERT_TRUE(GiveToNobody(Path(fixed)));
    ClearLogs();
    EXPECT_TRUE(c.write());
    EXPECT_TRUE(IsRegularFile(fixed));
    EXPECT_EQ(0u, Owner(fixed));
    // The one name beside it that holds the planted folder, as it was.
    const std::string folder = fixed.substr(0, fixed.rfind('/'));
    const std::string start = fixed.substr(fixed.rfind('/') + 1) + ".not-ours.";
    std::vector<std::string> aside;
    for (const std::string &name : ListDir(folder))
      if (name.compare(0, start.size(), start) == 0) aside.push_back(folder + "/" + name);
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ("planted\n", ReadFile(aside[0] + "/inside"));
    EXPECT_EQ(static_cast<uid_t>(65534), Owner(aside[0]));
    EXPECT_TRUE(Logged(LOG_WARNING, Path(fixed) + " is not ours: moved aside to " + Path(aside[0])));
    EXPECT_TRUE(c.read());
  }
}

// Two writers that found the same planted thing: the first moves it aside and makes its
// file; the second, moving aside what it saw, finds that file of ours there and leaves it.
TEST_F(TrustedFileTest, WhatIsOursByTheTimeItWouldBeMovedStays) {
  const std::string path = Path(kPathHaStatus);
  WriteFile(kPathHaStatus, "BINDING=\"3\"\n", 0600);
  errno = 0;
  EXPECT_FALSE(MoveAsideNotOurs(AT_FDCWD, path.c_str()));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ("BINDING=\"3\"\n", ReadFile(kPathHaStatus));
  EXPECT_THAT(ListDir("/tmp"), ::testing::Not(::testing::Contains(::testing::HasSubstr(".not-ours."))));

  Remove(kPathHaStatus);
  Symlink(kPathHaStatus, "/nowhere");
  EXPECT_TRUE(MoveAsideNotOurs(AT_FDCWD, path.c_str()));
  EXPECT_FALSE(Exists(kPathHaStatus));
  EXPECT_THAT(ListDir("/tmp"), ::testing::Contains(::testing::HasSubstr(".ha.status.not-ours.")));
}

// Callers that are not root: root's files are trusted as they are, so such a caller gets
// the same answers as root, from root's cache, without trying to fill it.
TEST_F(TrustedFileTest, ACallerThatIsNotRootTrustsWhatRootMade) {
  KOVAHA_REQUIRE_ROOT();
  EnableHa();
  SetOwnHostname("nodeB");  // this node is host1
  WriteHaConf({{"host0", "nodeA"},
               {"host1", "nodeB"},
               {"ip0", "10.0.0.1"},
               {"ip1", "10.0.0.2"},
               {"ha_hostname", "from-ha-conf"},
               {"drbd_if", "eth1"}});
  WriteFile(kPathHaConfCache,
            "ha_hostname=\"from-cache\"\nhost0=\"nodeA\"\nhost1=\"nodeB\"\nip0=\"10.0.0.1\"\n"
            "ip1=\"10.0.0.2\"\n");
  WriteFile(kPathHaStatus, "BINDING=\"3\"\n");
  struct Case {
    const char *what;
    std::function<std::string()> ask;
    std::string expected;
  } cases[] = {
      {"own host name",
       [] {
         char buf[64] = {0};
         return GetLocalHostname(buf) == 1 ? std::string(buf) : "<failed>";
       },
       "nodeB"},
      {"host direction", [] { return std::to_string(KOVAHAGetHostDirection()); }, "1"},
      {"local host",
       [] {
         char buf[1024] = {0};
         return KOVAHAGetConf(HA_CONF_LOCAL_HOST, 0, buf, sizeof buf) == 0 ? std::string(buf) : "<failed>";
       },
       "nodeB"},
      {"remote address",
       [] {
         char buf[1024] = {0};
         return KOVAHAGetConf(HA_CONF_REMOTE_IP, 0, buf, sizeof buf) == 0 ? std::string(buf) : "<failed>";
       },
       "10.0.0.1"},
      {"a cached value",
       [] {
         char buf[1024] = {0};
         return KOVAHAGetConf(HA_CONF_HOSTNAME, 0, buf, sizeof buf) == 0 ? std::string(buf) : "<failed>";
       },
       "from-cache"},
      {"a value root's cache lacks",
       [] {
         char buf[1024] = {0};
         return KOVAHAGetConf(HA_CONF_DRBD_IF, 0, buf, sizeof buf) == 0 ? std::string(buf) : "<failed>";
       },
       "eth1"},
      {"HA enabled", [] { return std::to_string(KOVAHAIsRunning()); }, "1"},
      {"binding step",
       [] {
         _tag_BindingProgress step;
         return BindingProgressGet(&step) == 0 ? std::to_string(step) : "<failed>";
       },
       "3"},
      {"host-name lock", [] { return std::to_string(KVLIBFileLock(0x105, 0) + KVLIBFileUnlock(0x100)); }, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    const int status = AsNobody([&] {
      close(pipeFds[0]);
      std::string answer = c.ask();
      // Nothing this caller asked for may have tried to write root's cache.
      if (LogCount(LOG_ERR, "Failed to set key") != 0) answer += " (Failed to set key)";
      return write(pipeFds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 1;
    });
    close(pipeFds[1]);
    char buf[256] = {0};
    const ssize_t n = read(pipeFds[0], buf, sizeof buf - 1);
    close(pipeFds[0]);
    EXPECT_EQ(0, status);
    EXPECT_EQ(c.expected, std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
  }
  EXPECT_EQ(0u, Owner(kPathHaConfCache));
}

// A caller that is not root never replaces what root made: its writes there fail, and
// root's files stay as they were, root's.
TEST_F(TrustedFileTest, ACallerThatIsNotRootNeverReplacesRootsFiles) {
  KOVAHA_REQUIRE_ROOT();
  WriteFile(kPathHaStatus, "BINDING=\"3\"\n");
  FILE *rootLock = nullptr;
  ASSERT_EQ(0, HAFileLock(&rootLock, HA_LOCK_CRM_OPERATION, 0));
  ASSERT_EQ(0, HAFileUnlock(&rootLock));
  EXPECT_EQ(0, AsNobody([] {
              FILE *lock = nullptr;
              if (BindingProgressSet(BINDING_PROGRESS_DONE) != -1) return 1;
              return HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0) == -1 && lock == nullptr ? 0 : 2;
            }));
  EXPECT_EQ("BINDING=\"3\"\n", ReadFile(kPathHaStatus));
  EXPECT_EQ(0u, Owner(kPathHaStatus));
  EXPECT_EQ(0u, Owner(rgshalckList[HA_LOCK_CRM_OPERATION].path));
  EXPECT_EQ(0660, FileMode(rgshalckList[HA_LOCK_CRM_OPERATION].path));
}

}  // namespace
}  // namespace kovaha::test
