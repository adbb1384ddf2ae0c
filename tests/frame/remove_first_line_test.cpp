// SPDX-License-Identifier: LGPL-2.1-or-later
// Taking the first line out of a file: the resulting file, buffer and mode, and a failure
// that leaves the file as it was with nothing left behind.
#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <string>

#include "base/scope_guard.h"
#include "base/trust_helpers.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kFile[] = "/var/lib/queue";

int OpenDescriptorCount() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

struct FirstLineCase {
  const char *label;
  const char *content;
  unsigned int size;  // of the caller's buffer
  const char *line;   // what the buffer holds afterwards
  const char *rest;   // what the file holds afterwards
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FirstLineCase &c, std::ostream *os) { *os << c.label; }

class RemoveFirstLineTest : public SandboxTest, public ::testing::WithParamInterface<FirstLineCase> {};

TEST_P(RemoveFirstLineTest, MovesTheFirstLineIntoTheBuffer) {
  const FirstLineCase &c = GetParam();
  WriteFile(kFile, c.content, 0644);
  char buf[64];
  snprintf(buf, sizeof buf, "untouched");
  ASSERT_LE(c.size, sizeof buf);
  EXPECT_EQ(0, FileRemoveFirstLine(Path(kFile).c_str(), buf, c.size));
  EXPECT_STREQ(c.line, buf);
  EXPECT_EQ(c.rest, ReadFile(kFile));
  EXPECT_EQ(0600, FileMode(kFile));
  EXPECT_THAT(ListDir("/var/lib"), ElementsAre("queue")) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Files, RemoveFirstLineTest,
    ::testing::Values(FirstLineCase{"Empty", "", 64, "untouched", ""}, FirstLineCase{"OneLine", "a\n", 64, "a\n", ""},
                      FirstLineCase{"Lines", "one\ntwo\nthree\n", 64, "one\n", "two\nthree\n"},
                      FirstLineCase{"FirstLongerThanBuffer", "0123456789ABCDEF\nsecond\n", 8, "0123456", "second\n"},
                      FirstLineCase{"LastWithoutNewline", "first\nlast", 64, "first\n", "last"},
                      FirstLineCase{"OnlyLineWithoutNewline", "only", 64, "only", ""}),
    [](const ::testing::TestParamInfo<FirstLineCase> &info) { return std::string(info.param.label); });

class RemoveFirstLineFailureTest : public SandboxTest {
 protected:
  // Asserts the call failed with code, left the file as it was and nothing beside it.
  void ExpectFailureLeavesFileAlone(const std::string &file, const std::string &content, int code) {
    int descriptors = OpenDescriptorCount();
    KVLIBErrSetEx(0, "test", 0);
    char buf[64] = {0};
    EXPECT_EQ(-1, FileRemoveFirstLine(Path(file).c_str(), buf, sizeof buf));
    EXPECT_EQ(code, KVLIBErrGet());
    EXPECT_EQ(content, ReadFile(file));
    EXPECT_EQ(0644, FileMode(file));
    EXPECT_EQ(1u, ListDir("/var/lib").size()) << "no temporary file left";
    EXPECT_EQ(descriptors, OpenDescriptorCount());
    EXPECT_THAT(LogMessages(), IsEmpty());
  }
};

TEST_F(RemoveFirstLineFailureTest, WriteFailureLeavesTheFileUnchanged) {
  std::string content = "first\n" + std::string(64 * 1024, 'x') + "\n";
  WriteFile(kFile, content, 0644);
  // Files may not grow past 4 KiB for this process, so copying the rest fails part-way.
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  const auto savedXfsz = signal(SIGXFSZ, SIG_IGN);
  ScopeGuard restore([&saved, savedXfsz] {
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedXfsz);
  });
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  ExpectFailureLeavesFileAlone(kFile, content, ERR_WRITE_FAILED);
}

TEST_F(RemoveFirstLineFailureTest, NoRoomForTheTemporaryNameLeavesTheFileUnchanged) {
  // A name the file system takes, but not with the temporary suffix added.
  std::string file = "/var/lib/" + std::string(250, 'q');
  WriteFile(file, "first\nsecond\n", 0644);
  ExpectFailureLeavesFileAlone(file, "first\nsecond\n", ERR_OPEN_FAILED);
}

TEST_F(RemoveFirstLineFailureTest, MissingFileFailsQuietly) {
  KVLIBErrSetEx(0, "test", 0);
  char buf[64] = {0};
  EXPECT_EQ(-1, FileRemoveFirstLine(Path(kFile).c_str(), buf, sizeof buf));
  EXPECT_EQ(0, KVLIBErrGet());
  EXPECT_THAT(LogMessages(), IsEmpty());
  EXPECT_FALSE(Exists(kFile));
}

TEST_F(RemoveFirstLineFailureTest, BadArgumentsLogTheParameterText) {
  WriteFile(kFile, "first\n", 0644);
  char buf[64] = {0};
  EXPECT_EQ(-1, FileRemoveFirstLine(nullptr, buf, sizeof buf));
  EXPECT_EQ(-1, FileRemoveFirstLine(Path(kFile).c_str(), nullptr, sizeof buf));
  EXPECT_EQ(-1, FileRemoveFirstLine(Path(kFile).c_str(), buf, 0));
  EXPECT_EQ(3, LogCount(LOG_ERR, strerror(EINVAL)));
  EXPECT_EQ("first\n", ReadFile(kFile));
}

// Only a regular file is rewritten. Anything else is refused at once and left as it is: a
// link (its target too), a FIFO (no writer: a blocking open would never return), a
// character device (rewriting it would put an empty file in the device's place).
TEST_F(RemoveFirstLineFailureTest, AnythingButARegularFileIsRefusedAndLeftAlone) {
  KOVAHA_REQUIRE_ROOT();
  WriteFile("/var/lib/target", "first\nsecond\n");
  struct Case {
    const char *what;
    std::function<void()> plant;
    mode_t type;
  } cases[] = {
      {"a link", [&] { Symlink(kFile, Path("/var/lib/target")); }, S_IFLNK},
      {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(Path(kFile).c_str(), 0644)); }, S_IFIFO},
      {"a character device", [&] { ASSERT_EQ(0, mknod(Path(kFile).c_str(), S_IFCHR | 0644, makedev(1, 3))); }, S_IFCHR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Remove(kFile);
    c.plant();
    const std::string path = Path(kFile);
    const int status = WithinSeconds(5, [&] {
      char buf[64] = {0};
      return FileRemoveFirstLine(path.c_str(), buf, sizeof buf) == -1 ? 0 : 1;
    });
    EXPECT_EQ(0, status);
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_EQ(c.type, st.st_mode & S_IFMT);
    EXPECT_EQ("first\nsecond\n", ReadFile("/var/lib/target"));
  }
}

// The rest of the file stays its owner's (a root caller working on a file of nobody's).
TEST_F(RemoveFirstLineFailureTest, TheFileKeepsItsOwner) {
  KOVAHA_REQUIRE_ROOT();
  WriteFile(kFile, "first\nsecond\n", 0644);
  ASSERT_TRUE(GiveToNobody(Path(kFile)));
  char buf[64] = {0};
  ASSERT_EQ(0, FileRemoveFirstLine(Path(kFile).c_str(), buf, sizeof buf));
  struct stat st;
  ASSERT_EQ(0, lstat(Path(kFile).c_str(), &st));
  EXPECT_EQ(getpwnam("nobody")->pw_uid, st.st_uid);
  EXPECT_EQ(0600, FileMode(kFile));
  EXPECT_EQ("second\n", ReadFile(kFile));
}

}  // namespace
}  // namespace kovaha::test
