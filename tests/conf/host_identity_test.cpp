// SPDX-License-Identifier: LGPL-2.1-or-later
// Host names and the heartbeat and main interfaces.
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovaha_conf.h"

namespace kovaha::test {
namespace {

class HostIdentityTest : public SandboxTest {
 protected:
  void WritePair() {
    WriteHaConf({{"host0", "nodeA"},
                 {"host1", "nodeB"},
                 {"drbd_if", "eth1"},
                 {"ha_hostname", "kovapair"},
                 {"ha_if_main", "ovs_bond0"}});
  }
};

TEST_F(HostIdentityTest, HeartbeatInterface) {
  WritePair();
  char buf[16] = {0};
  EXPECT_EQ(0, HAGetHeartbeatIF(buf, sizeof buf));
  EXPECT_STREQ("eth1", buf);
  // Cleared so that "eth1" left by the first call cannot pass for the second call's answer.
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(0, KOVAHAGetHeartbeatIF(buf, sizeof buf));
  EXPECT_STREQ("eth1", buf);

  WriteHaConf({{"host0", "nodeA"}});
  Remove(kPathHaConfCache);  // the first read cached the value
  EXPECT_EQ(-1, KOVAHAGetHeartbeatIF(buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get heartbeat interface."));
  EXPECT_EQ(-1, HAGetHeartbeatIF(buf, 0));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
}

TEST_F(HostIdentityTest, ClusterHostnameIsStoredAndRead) {
  WritePair();
  char buf[64] = {0};
  EXPECT_EQ(0, KOVAHAGetHAHostname(buf, sizeof buf));
  EXPECT_STREQ("kovapair", buf);

  EXPECT_EQ(0, KOVAHASetHAHostname("newpair"));
  EXPECT_NE(std::string::npos, ReadFile(kPathHaConf).find("ha_hostname=\"newpair\"\n"));
  // The setter updates the cache along with the configuration; otherwise the next read could still
  // give "kovapair".
  EXPECT_NE(std::string::npos, ReadFile(kPathHaConfCache).find("newpair"));
  EXPECT_EQ(0, KOVAHAGetHAHostname(buf, sizeof buf));
  EXPECT_STREQ("newpair", buf);

  EXPECT_EQ(-1, KOVAHASetHAHostname(nullptr));
  EXPECT_EQ(-1, KOVAHAGetHAHostname(buf, 0));
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
}

TEST_F(HostIdentityTest, ClusterHostnameMissing) {
  WriteHaConf({{"host0", "nodeA"}});
  char buf[64];
  EXPECT_EQ(-1, KOVAHAGetHAHostname(buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get host from conf."));
}

// The last argument selects the node: 1 for this one, 0 for the other. Running as both nodes shows
// that the answer follows the node's identity and not a fixed key.
TEST_F(HostIdentityTest, OriginalHostnameOfEitherNodeWhileClustered) {
  EnableHa();
  WritePair();
  for (const char *own : {"nodeA", "nodeB"}) {
    SetOwnHostname(own);
    const std::string other = std::string(own) == "nodeA" ? "nodeB" : "nodeA";
    char buf[64] = {0};
    EXPECT_EQ(0, KOVAHAGetOriginalHostname(buf, sizeof buf, 1));
    EXPECT_EQ(own, std::string(buf));
    EXPECT_EQ(0, KOVAHAGetOriginalHostname(buf, sizeof buf, 0));
    EXPECT_EQ(other, std::string(buf));
  }
}

TEST_F(HostIdentityTest, OriginalHostnameWhenNotClusteredIsTheSystemName) {
  char system[256] = {0};
  ASSERT_EQ(0, gethostname(system, sizeof system));
  std::string expected(system);
  // Cuts the name as the library does; with no dot, find gives npos and the whole name stays.
  expected = expected.substr(0, expected.find('.'));
  // The recorded names do not count without HA.
  WritePair();
  SetOwnHostname("nodeA");
  // Without HA there is no other node to name, so both values of the argument give the system
  // name.
  for (int isLocal : {0, 1}) {
    char buf[64];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(0, KOVAHAGetOriginalHostname(buf, sizeof buf, isLocal));
    EXPECT_EQ(expected, std::string(buf));
  }
}

TEST_F(HostIdentityTest, OriginalHostnameWhenNotClusteredEndsAtTheFirstDot) {
  KOVAHA_REQUIRE_ROOT();
  // The body runs in a child process, so it reports through its exit status: 1 for a failed call,
  // 2 for a wrong name, and 99 from the helper when the name could not be set.
  EXPECT_EQ(0, WithSystemHostname("nodeX.example.com", [] {
              char buf[64];
              memset(buf, 'x', sizeof buf);
              if (KOVAHAGetOriginalHostname(buf, sizeof buf, 0) != 0) return 1;
              return std::string(buf) == "nodeX" ? 0 : 2;
            }));
}

TEST_F(HostIdentityTest, OriginalHostnameNeedsA64ByteBuffer) {
  EnableHa();
  WritePair();
  SetOwnHostname("nodeA");
  char buf[64];
  // "nodeA" would fit easily; the call goes by the buffer's size and not by the name's length.
  EXPECT_EQ(-1, KOVAHAGetOriginalHostname(buf, 63, 1));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
}

// This node's name equals host1, yet the lookup fails: host0 is needed to tell which node this is.
TEST_F(HostIdentityTest, OriginalHostnameWithoutHost0Fails) {
  EnableHa();
  WriteHaConf({{"host1", "nodeB"}});
  SetOwnHostname("nodeB");
  char buf[64];
  EXPECT_EQ(-1, KOVAHAGetOriginalHostname(buf, sizeof buf, 1));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get host from conf."));
}

TEST_F(HostIdentityTest, MainInterfaceOnlyWhileClustered) {
  WritePair();
  char buf[16];
  memset(buf, 'x', sizeof buf);
  // Not being clustered is an ordinary state, so the call fails without logging anything.
  EXPECT_EQ(-1, KOVAHAGetIFMain(buf, sizeof buf));
  EXPECT_TRUE(Logs().empty()) << FormatLogs();

  EnableHa();
  EXPECT_EQ(0, KOVAHAGetIFMain(buf, sizeof buf));
  // Compares all 16 bytes: nine characters and seven zeros, so an 'x' left after the terminator
  // would fail.
  EXPECT_EQ(std::string("ovs_bond0") + std::string(16 - 9, '\0'), std::string(buf, sizeof buf)) << "zero-filled";

  EXPECT_EQ(-1, KOVAHAGetIFMain(nullptr, 16));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
}

}  // namespace
}  // namespace kovaha::test
