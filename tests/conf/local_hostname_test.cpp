// SPDX-License-Identifier: LGPL-2.1-or-later
// This node's own host name: the host-name files first, then the system name up to its dot.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

class LocalHostnameTest : public SandboxTest {};

TEST_F(LocalHostnameTest, TheTmpFileComesFirstThenTheVarFile) {
  WriteFile("/var/lib/ha/ha.hostname.original", "fromvar");
  char buf[64] = {0};
  EXPECT_EQ(1, GetLocalHostname(buf));
  EXPECT_STREQ("fromvar", buf);
  WriteFile("/tmp/.ha.hostname.original", "fromtmp");
  EXPECT_EQ(1, GetLocalHostname(buf));
  EXPECT_STREQ("fromtmp", buf);
  EXPECT_EQ("fromtmp", GetLocalHostname());
}

// The file under /tmp decides which node this is, and every local user can write there:
// only a regular file of ours that only we may write counts; anything else is as if missing.
TEST_F(LocalHostnameTest, AHostNameFileInTmpThatIsNotOursIsIgnored) {
  KOVAHA_REQUIRE_ROOT();
  constexpr char kTmpFile[] = "/tmp/.ha.hostname.original";
  const std::vector<Plant> plants = {
      {"owned by nobody",
       [&] {
         WriteFile(kTmpFile, "nodeB", 0644);
         ASSERT_TRUE(GiveToNobody(Path(kTmpFile)));
       }},
      {"writable by others", [&] { WriteFile(kTmpFile, "nodeB", 0666); }},
      {"a link to another file",
       [&] {
         WriteFile("/tmp/other", "nodeB");
         Symlink(kTmpFile, Path("/tmp/other"));
       }},
      // Nobody writes the FIFO: an open that waited for a writer would never return.
      {"a FIFO", [&] { ASSERT_EQ(0, mkfifo(Path(kTmpFile).c_str(), 0600)); }},
  };
  WriteFile("/var/lib/ha/ha.hostname.original", "nodeA");
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  for (const Plant &p : plants) {
    Remove(kTmpFile);
    p.plant();
    char buf[64] = {0};
    EXPECT_EQ(1, GetLocalHostname(buf)) << p.what;
    EXPECT_STREQ("nodeA", buf) << p.what;
    EXPECT_EQ(0, KOVAHAGetHostDirection()) << p.what;  // still host0
  }
}

// The file gives its first line as a line read takes it: the newline kept, a line longer
// than a host name cut to the buffer, nothing after the first newline.
// The first line without its line end: as "echo" writes the file, the name must still
// equal the configured host name.
TEST_F(LocalHostnameTest, TheFileGivesItsFirstLineWithoutItsLineEndUpToTheBufferSize) {
  const struct {
    std::string content;
    std::string expected;
  } cases[] = {
      {"nodeA\nnodeB\n", "nodeA"},
      {"nodeA\r\nnodeB\r\n", "nodeA"},
      {"nodeA", "nodeA"},
      {"node\rA\n", "node\rA"},
      {std::string(70, 'h') + "\n", std::string(63, 'h')},
      {std::string(63, 'h') + "\n", std::string(63, 'h')},
      {std::string(62, 'h') + "\nx", std::string(62, 'h')},
      {std::string(62, 'h') + "\r\n", std::string(62, 'h')},
  };
  for (const auto &c : cases) {
    WriteFile("/var/lib/ha/ha.hostname.original", c.content);
    char buf[64] = {0};
    EXPECT_EQ(1, GetLocalHostname(buf)) << c.content;
    EXPECT_EQ(c.expected, buf) << c.content;
  }
}

TEST_F(LocalHostnameTest, ANullBufferIsABadParameter) {
  EXPECT_EQ(-1, GetLocalHostname(nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, "Bad parameter."));
  EXPECT_EQ(-1, HAKOVALnxGetHostname(nullptr));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
}

TEST_F(LocalHostnameTest, SystemNamesAreCutAtTheFirstDot) {
  KOVAHA_REQUIRE_ROOT();
  struct Case {
    std::string system;
    std::string expected;
  } cases[] = {
      {"nodeA.example.com", "nodeA"},
      {std::string(63, 'h'), std::string(63, 'h')},  // the longest name is read whole
      {"plain", "plain"},
  };
  for (const Case &c : cases) {
    int status = WithSystemHostname(c.system, [&] {
      char buf[64] = {0};
      if (HAKOVALnxGetHostname(buf) != 1 || c.expected != buf) return 1;
      memset(buf, 0, sizeof buf);
      // No host-name file in this sandbox: the system name is used.
      if (GetLocalHostname(buf) != 1 || c.expected != buf) return 2;
      return GetLocalHostname() == c.expected ? 0 : 3;
    });
    EXPECT_EQ(0, status) << c.system;
  }
}

TEST_F(LocalHostnameTest, AnEmptyFirstLineFallsBackToTheSystemName) {
  KOVAHA_REQUIRE_ROOT();
  for (const char *content : {"", "\n", "\r\nnodeA\n"}) {
    WriteFile("/tmp/.ha.hostname.original", content);
    EXPECT_EQ(0, WithSystemHostname("sysname.local",
                                    [] {
                                      char buf[64] = {0};
                                      return GetLocalHostname(buf) == 1 && strcmp(buf, "sysname") == 0 ? 0 : 1;
                                    }))
        << content;
  }
}

TEST_F(LocalHostnameTest, AnEmptySystemNameIsReportedAsZero) {
  KOVAHA_REQUIRE_ROOT();
  // A name that is only a domain part is empty before its first dot.
  EXPECT_EQ(0, WithSystemHostname(".example", [] {
              char buf[64] = {'x'};
              if (HAKOVALnxGetHostname(buf) != 0 || buf[0] != '\0') return 1;
              if (GetLocalHostname(buf) != 0) return 2;
              return GetLocalHostname().empty() ? 0 : 3;
            }));
}

TEST_F(LocalHostnameTest, DirectionComparesWithHost0) {
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  SetOwnHostname("nodeA");
  EXPECT_EQ(0, KOVAHAGetHostDirection());
  SetOwnHostname("nodeB");
  EXPECT_EQ(1, KOVAHAGetHostDirection());
  SetOwnHostname("nodeA.example");  // compared byte for byte
  EXPECT_EQ(1, KOVAHAGetHostDirection());
}

}  // namespace
}  // namespace kovaha::test
