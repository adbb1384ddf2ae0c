// SPDX-License-Identifier: LGPL-2.1-or-later
// Typed access to ha.conf: keys, indexes, the read cache and the local/remote resolution.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kConf[] = "/usr/kova/kovaha/etc/ha.conf";
constexpr char kCache[] = "/tmp/.ha.conf";

class ConfAccessTest : public SandboxTest {
 protected:
  std::string Get(HA_CONF_TYPE type, int idx = 0, int *result = nullptr) {
    char buf[1024] = {0};
    int r = KOVAHAGetConf(type, idx, buf, sizeof buf);
    if (result != nullptr) *result = r;
    return r == 0 ? std::string(buf) : "<failed>";
  }
  const std::string einval_ = strerror(EINVAL);
};

TEST_F(ConfAccessTest, ReadsPlainAndIndexedKeys) {
  WriteHaConf({{"host0", "nodeA"}, {"ha_if3", "eth3"}, {"ha_mac_11", "aa:bb"}, {"mac1_0", "cc:dd"}});
  EXPECT_EQ("nodeA", Get(HA_CONF_HOST0));
  EXPECT_EQ("nodeA", Get(HA_CONF_HOST0, 99));  // the index of a plain key is ignored
  EXPECT_EQ("eth3", Get(HA_CONF_IF, 3));
  EXPECT_EQ("aa:bb", Get(HA_CONF_MAC, 11));
  EXPECT_EQ("cc:dd", Get(HA_CONF_MAC1, 0));
}

TEST_F(ConfAccessTest, IndexOutsideTheTwelveSlotsFailsInTheKeyBuilding) {
  WriteHaConf({{"ha_if0", "eth0"}});
  for (int idx : {12, -1}) {
    ClearLogs();
    EXPECT_EQ("<failed>", Get(HA_CONF_IF, idx));
    EXPECT_THAT(LogMessages(),
                ElementsAre(einval_, "Failed to get the key of conf type 25, idx " + std::to_string(idx)));
  }
}

TEST_F(ConfAccessTest, TypesBeyondTheTableFail) {
  for (int type : {44, 45, 1000, -1}) {
    ClearLogs();
    EXPECT_EQ("<failed>", Get(static_cast<HA_CONF_TYPE>(type)));
    EXPECT_THAT(LogMessages(),
                ElementsAre(einval_, "Failed to map conf type " + std::to_string(type) + " to real conf type"));
  }
}

TEST_F(ConfAccessTest, BadBufferArguments) {
  char buf[8];
  EXPECT_EQ(-1, KOVAHAGetConf(HA_CONF_HOST0, 0, nullptr, 8));
  EXPECT_EQ(-1, KOVAHAGetConf(HA_CONF_HOST0, 0, buf, 0));
  EXPECT_EQ(2, LogCount(LOG_ERR, einval_));
  EXPECT_EQ(-1, KOVAHASetConf(HA_CONF_HOST0, 0, nullptr));
  EXPECT_EQ(3, LogCount(LOG_ERR, einval_));
}

TEST_F(ConfAccessTest, ValuesAreCutToTheCallersBuffer) {
  WriteHaConf({{"ha_model", "KV-2000"}});
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_MODEL, 0, buf, sizeof buf));
  EXPECT_STREQ("KV-", buf);
  char one[1] = {'x'};
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_MODEL, 0, one, 1));
  EXPECT_EQ('\0', one[0]);
}

TEST_F(ConfAccessTest, AValueOf1024CharactersCannotBeRead) {
  WriteHaConf({{"ha_unique", std::string(1023, 'u')}, {"ha_gateway", std::string(1024, 'g')}});
  EXPECT_EQ(std::string(1023, 'u'), Get(HA_CONF_UNIQUE));
  ClearLogs();
  int r;
  Get(HA_CONF_GATEWAY, 0, &r);
  EXPECT_EQ(-1, r);
  EXPECT_TRUE(Logged(LOG_ERR, strerror(ENOBUFS)));
}

TEST_F(ConfAccessTest, AValueLongerThanAnyReadReturnsIsRefused) {
  WriteHaConf({{"host0", "nodeA"}});
  const std::string before = ReadFile(kConf);
  EXPECT_EQ(-1, KOVAHASetConf(HA_CONF_UNIQUE, 0, std::string(1024, 'u').c_str()));
  EXPECT_TRUE(Logged(LOG_ERR, einval_));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  EXPECT_EQ(before, ReadFile(kConf));
  EXPECT_FALSE(Exists(kCache));

  const std::string longest(1023, 'u');
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_UNIQUE, 0, longest.c_str()));
  EXPECT_EQ(longest, Get(HA_CONF_UNIQUE));  // from the cache
  Remove(kCache);
  EXPECT_EQ(longest, Get(HA_CONF_UNIQUE));  // from ha.conf
}

// /tmp is written by every local user: a cache that is not a regular file of ours that
// only we may write is not read, and the next cache write puts a file of our own there.
TEST_F(ConfAccessTest, ACacheThatIsNotOursIsNotReadAndIsReplaced) {
  KOVAHA_REQUIRE_ROOT();
  const std::string evil = "ha_if_main=\"evil0\"\n";
  const std::vector<Plant> plants = {
      {"owned by nobody",
       [&] {
         WriteFile(kCache, evil, 0644);
         ASSERT_TRUE(GiveToNobody(Path(kCache)));
       }},
      {"writable by others", [&] { WriteFile(kCache, evil, 0666); }},
      {"writable by the group", [&] { WriteFile(kCache, evil, 0664); }},
      {"a link to another file", [&] { Symlink(kCache, Path("/tmp/victim")); }},
  };
  // The cache at the path itself: a regular file of ours, mode 0644 whatever the umask.
  auto expectOurCache = [&](const char *what) {
    struct stat st;
    ASSERT_EQ(0, lstat(Path(kCache).c_str(), &st)) << what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << what;
    EXPECT_EQ(geteuid(), st.st_uid) << what;
    EXPECT_EQ(0644u, st.st_mode & 07777) << what;
  };
  const mode_t umaskBefore = umask(077);
  for (const Plant &p : plants) {
    WriteFile("/tmp/victim", evil, 0644);
    WriteHaConf({{"ha_if_main", "eth0"}});
    Remove(kCache);
    p.plant();
    EXPECT_EQ("eth0", Get(HA_CONF_IF_MAIN)) << p.what;
    expectOurCache(p.what);
    EXPECT_EQ("eth0", KeyValue(Path(kCache), "ha_if_main")) << p.what;

    Remove(kCache);
    p.plant();
    EXPECT_EQ(0, KOVAHASetConf(HA_CONF_IF_MAIN, 0, "eth1")) << p.what;
    expectOurCache(p.what);
    EXPECT_EQ("eth1", KeyValue(Path(kCache), "ha_if_main")) << p.what;
    EXPECT_EQ("eth1", Get(HA_CONF_IF_MAIN)) << p.what;
    EXPECT_EQ(evil, ReadFile("/tmp/victim")) << p.what;
  }
  umask(umaskBefore);
}

TEST_F(ConfAccessTest, TheCustomSerialIntoA31ByteFieldComesUnterminated) {
  const std::string serial40 = "0123456789012345678901234567890123456789";
  WriteHaConf({{"ha_sn_custom", serial40}});
  char field[32];
  memset(field, 'x', sizeof field);
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_SN_CUSTOM, 0, field, 31));
  EXPECT_EQ(serial40.substr(0, 31), std::string(field, 31));
  EXPECT_EQ('x', field[31]);  // nothing written past the 31 bytes

  memset(field, 'x', sizeof field);
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_SN_CUSTOM, 0, field, 32));
  EXPECT_EQ(serial40.substr(0, 31), std::string(field));

  WriteHaConf({{"ha_sn_custom", "SHORT"}});
  Remove(kCache);
  memset(field, 'x', sizeof field);
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_SN_CUSTOM, 0, field, 31));
  EXPECT_EQ(std::string("SHORT") + std::string(26, '\0'), std::string(field, 31));
}

TEST_F(ConfAccessTest, AReadFillsTheCacheAndTheCacheThenWins) {
  WriteHaConf({{"host0", "nodeA"}});
  EXPECT_FALSE(Exists(kCache));
  EXPECT_EQ("nodeA", Get(HA_CONF_HOST0));  // cache absent: created by the read
  EXPECT_THAT(ReadFile(kCache), HasSubstr("host0"));

  WriteHaConf({{"host0", "edited"}, {"host1", "nodeB"}});
  EXPECT_EQ("nodeA", Get(HA_CONF_HOST0));  // hit: the cached copy wins
  EXPECT_EQ("nodeB", Get(HA_CONF_HOST1));  // miss: read from ha.conf and added
  EXPECT_THAT(ReadFile(kCache), HasSubstr("host1"));
  WriteHaConf({{"host1", "edited"}});
  EXPECT_EQ("nodeB", Get(HA_CONF_HOST1));
}

// A value reads the same from ha.conf (a miss) and from the cache (a hit), whether it came
// into the cache by a read or by a write: double quotes, blanks and separators included.
TEST_F(ConfAccessTest, ValuesRoundTripByteForByteThroughAMissAndAHit) {
  for (const std::string value : {"\"abc\"", "a\"b", "\"", "\"\"", " x ", "'q'", "k=v", "#x", "", "x\t\"y\"\t"}) {
    SCOPED_TRACE("[" + value + "]");
    Remove(kCache);
    WriteHaConf({{"ha_gateway", value}});
    EXPECT_EQ(value, Get(HA_CONF_GATEWAY));  // miss: from ha.conf, then into the cache
    EXPECT_EQ(value, KeyValue(Path(kCache), "ha_gateway"));
    EXPECT_EQ(value, Get(HA_CONF_GATEWAY));  // hit
    Remove(kCache);
    EXPECT_EQ(0, KOVAHASetConf(HA_CONF_GATEWAY, 0, value.c_str()));
    EXPECT_EQ(value, Get(HA_CONF_GATEWAY));  // hit
    Remove(kCache);
    EXPECT_EQ(value, Get(HA_CONF_GATEWAY));  // miss
  }
}

TEST_F(ConfAccessTest, TheCorosyncKeyNeverTouchesTheCache) {
  WriteHaConf({{"corosync_key", "secret"}});
  EXPECT_EQ("secret", Get(HA_CONF_COROSYNC_KEY));
  EXPECT_FALSE(Exists(kCache));

  WriteFile(kCache, "corosync_key=stale\n");
  EXPECT_EQ("secret", Get(HA_CONF_COROSYNC_KEY));  // a cached copy is never believed
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, "new"));
  EXPECT_EQ("corosync_key=stale\n", ReadFile(kCache));
  EXPECT_THAT(ReadFile(kConf), HasSubstr("corosync_key=\"new\"\n"));
}

TEST_F(ConfAccessTest, AMissingKeyFailsWithoutALogLine) {
  WriteHaConf({{"host0", "nodeA"}});
  int r;
  Get(HA_CONF_IP0, 0, &r);
  EXPECT_EQ(-1, r);
  EXPECT_TRUE(LogMessages().empty());
  Remove(kConf);
  Remove(kCache);
  Get(HA_CONF_HOST0, 0, &r);
  EXPECT_EQ(-1, r);
}

TEST_F(ConfAccessTest, SetWritesQuotedLinesToTheFileAndTheCache) {
  WriteHaConf({{"host0", "nodeA"}, {"ha_if0", "eth0"}});
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_IF, 1, "eth1"));
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_HOST0, 0, ""));  // an empty value is a value
  EXPECT_EQ("host0=\"\"\nha_if0=\"eth0\"\nha_if1=\"eth1\"\n", ReadFile(kConf));
  EXPECT_THAT(ReadFile(kCache), HasSubstr("ha_if1=\"eth1\"\n"));
  EXPECT_EQ("eth1", Get(HA_CONF_IF, 1));
}

TEST_F(ConfAccessTest, AFailedWriteNamesTheKeyWithoutItsIndex) {
  Remove("/usr/kova");  // no directory for ha.conf
  EXPECT_EQ(-1, KOVAHASetConf(HA_CONF_IF, 5, "eth5"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set key: ha_if"));
  EXPECT_FALSE(Exists(kCache));
}

TEST_F(ConfAccessTest, AValueWithALineBreakIsRefused) {
  WriteHaConf({{"host0", "nodeA"}});
  EXPECT_EQ(-1, KOVAHASetConf(HA_CONF_HOSTNAME, 0, "x\nhost0=\"evil\""));
  EXPECT_EQ("host0=\"nodeA\"\n", ReadFile(kConf));
}

// Local and remote types resolve by comparing this node's name with host0.
TEST_F(ConfAccessTest, VirtualTypesResolvePerNode) {
  WriteHaConf({{"host0", "nodeA"},
               {"host1", "nodeB"},
               {"ip0", "10.0.0.1"},
               {"ip1", "10.0.0.2"},
               {"drbd_ip0", "169.254.1.1"},
               {"drbd_ip1", "169.254.1.2"},
               {"mac0_2", "aa:00"},
               {"mac1_2", "bb:00"}});
  struct Case {
    HA_CONF_TYPE type;
    int idx;
    const char *onHost0;
    const char *elsewhere;
  } cases[] = {
      {HA_CONF_LOCAL_DRBD_IP, 0, "169.254.1.1", "169.254.1.2"},
      {HA_CONF_REMOTE_DRBD_IP, 0, "169.254.1.2", "169.254.1.1"},
      {HA_CONF_LOCAL_HOST, 0, "nodeA", "nodeB"},
      {HA_CONF_REMOTE_HOST, 0, "nodeB", "nodeA"},
      {HA_CONF_LOCAL_IP, 0, "10.0.0.1", "10.0.0.2"},
      {HA_CONF_REMOTE_IP, 0, "10.0.0.2", "10.0.0.1"},
      {HA_CONF_LOCAL_MAC, 2, "aa:00", "bb:00"},
      {HA_CONF_REMOTE_MAC, 2, "bb:00", "aa:00"},
  };
  for (const char *own : {"nodeA", "nodeB", "misconfigured"}) {
    SetOwnHostname(own);
    const bool host0 = std::string(own) == "nodeA";
    for (const Case &c : cases)
      EXPECT_EQ(host0 ? c.onHost0 : c.elsewhere, Get(c.type, c.idx)) << own << " type " << c.type;
  }
}

TEST_F(ConfAccessTest, VirtualTypesFailWithThreeLinesWithoutHost0) {
  WriteHaConf({{"host1", "nodeB"}});
  SetOwnHostname("nodeB");
  EXPECT_EQ("<failed>", Get(HA_CONF_REMOTE_HOST));
  EXPECT_THAT(LogMessages(), ElementsAre("Failed to get conf host0", "Failed to get host direction",
                                         "Failed to map virtual conf type 39 to real conf type",
                                         "Failed to map conf type 39 to real conf type"));
}

TEST_F(ConfAccessTest, NodeTypesMapToTheirHostTypes) {
  EXPECT_EQ(HA_CONF_LOCAL_HOST, KOVAHANodeTypeToConfType(NODE_TYPE_LOCAL));
  EXPECT_EQ(HA_CONF_REMOTE_HOST, KOVAHANodeTypeToConfType(NODE_TYPE_REMOTE));
  EXPECT_EQ(HA_CONF_HOST0, KOVAHANodeTypeToConfType(NODE_TYPE_HOST0));
  EXPECT_EQ(HA_CONF_HOST1, KOVAHANodeTypeToConfType(NODE_TYPE_HOST1));
  EXPECT_EQ(HA_CONF_INVALID, KOVAHANodeTypeToConfType(static_cast<_tag_NODE_TYPE_>(0)));
  EXPECT_EQ(HA_CONF_INVALID, KOVAHANodeTypeToConfType(static_cast<_tag_NODE_TYPE_>(5)));
}

}  // namespace
}  // namespace kovaha::test
