// SPDX-License-Identifier: LGPL-2.1-or-later
// The rsync password files: exact contents, mode 0600 whatever was there, nothing logged.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_sync.h"

namespace kovaha::test {
namespace {

class PasswordFilesTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    MakeDir("/usr/kova/kovaha/etc/confsync");
  }
};

TEST_F(PasswordFilesTest, WritesTheNumberWithoutNewlineInBothFiles) {
  const std::pair<unsigned int, const char *> cases[] = {{0u, "0"}, {4294967295u, "4294967295"}, {1234u, "1234"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.second);
    EXPECT_EQ(0, HASystemSyncGenPWFile(c.first));
    EXPECT_EQ(c.second, ReadFile(kPathRsyncPassword));
    EXPECT_EQ(std::string("root:") + c.second, ReadFile(kPathRsyncSecrets));
    EXPECT_EQ(0600, FileMode(kPathRsyncPassword));
    EXPECT_EQ(0600, FileMode(kPathRsyncSecrets));
  }
  EXPECT_TRUE(Logs().empty()) << FormatLogs();
}

// A stored secret must not stay readable by others because its file once was.
TEST_F(PasswordFilesTest, ExistingFilesAreTruncatedAndNarrowedTo0600) {
  WriteFile(kPathRsyncPassword, "a much longer old password", 0644);
  WriteFile(kPathRsyncSecrets, "root:a much longer old password\n", 0666);
  EXPECT_EQ(0, HASystemSyncGenPWFile(7));
  EXPECT_EQ("7", ReadFile(kPathRsyncPassword));
  EXPECT_EQ("root:7", ReadFile(kPathRsyncSecrets));
  EXPECT_EQ(0600, FileMode(kPathRsyncPassword));
  EXPECT_EQ(0600, FileMode(kPathRsyncSecrets));
}

TEST_F(PasswordFilesTest, FailureIsMinusOneAndTheClientFileIsNotRolledBack) {
  MakeDir(kPathRsyncSecrets);  // cannot be opened for writing
  EXPECT_EQ(-1, HASystemSyncGenPWFile(42));
  EXPECT_EQ("42", ReadFile(kPathRsyncPassword));

  Remove("/usr/kova/kovaha/etc/confsync");
  EXPECT_EQ(-1, HASystemSyncGenPWFile(42));
  EXPECT_FALSE(Exists(kPathRsyncPassword));
  EXPECT_TRUE(Logs().empty()) << FormatLogs();
}

// A link planted at either file's place by another user is not followed: it is replaced
// by the file itself, and the file it named keeps its content and mode.
TEST_F(PasswordFilesTest, ALinkAtEitherPlaceIsReplacedNotFollowed) {
  KOVAHA_REQUIRE_ROOT();
  constexpr uid_t kNobody = 65534;
  for (const char *file : {kPathRsyncPassword, kPathRsyncSecrets}) {
    SCOPED_TRACE(file);
    Remove(kPathRsyncPassword);
    Remove(kPathRsyncSecrets);
    WriteFile("/etc/victim", "keep me\n", 0644);
    Symlink(file, Path("/etc/victim"));
    ASSERT_EQ(0, lchown(Path(file).c_str(), kNobody, kNobody));
    EXPECT_EQ(0, HASystemSyncGenPWFile(42));
    EXPECT_EQ("keep me\n", ReadFile("/etc/victim"));
    EXPECT_EQ(0644, FileMode("/etc/victim"));
    struct stat st;
    ASSERT_EQ(0, lstat(Path(file).c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(0600u, st.st_mode & 07777);
  }
}

}  // namespace
}  // namespace kovaha::test
