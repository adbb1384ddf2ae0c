// SPDX-License-Identifier: LGPL-2.1-or-later
// The whole-configuration record, the reset and the removal of the other node.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/trust_helpers.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"

namespace kovaha::test {
namespace {

// Every value of the record with its key, named member by member so that a mix-up of
// fields and keys in the library shows.
struct RecordValue {
  std::string key;
  char *field;
  size_t width;
};

std::vector<RecordValue> RecordValues(HA_CONF_STRUCT &c) {
  std::vector<RecordValue> v = {
      {"drbd_if", c.drbd_if, sizeof c.drbd_if},
      {"drbd_if_origin", c.drbd_if_origin, sizeof c.drbd_if_origin},
      {"drbd_ip0", c.drbd_ip0, sizeof c.drbd_ip0},
      {"drbd_ip1", c.drbd_ip1, sizeof c.drbd_ip1},
      {"drbd_netmask", c.drbd_netmask, sizeof c.drbd_netmask},
      {"drbd_bond_mode_origin", c.drbd_bond_mode_origin, sizeof c.drbd_bond_mode_origin},
      {"drbd_mtu_origin", c.drbd_mtu_origin, sizeof c.drbd_mtu_origin},
      {"host0", c.host0, sizeof c.host0},
      {"host1", c.host1, sizeof c.host1},
      {"ip0", c.ip0, sizeof c.ip0},
      {"ip1", c.ip1, sizeof c.ip1},
      {"corosync_key", c.corosync_key, sizeof c.corosync_key},
      {"ha_sn", c.ha_sn, sizeof c.ha_sn},
      {"ha_sn_custom", c.ha_sn_custom, sizeof c.ha_sn_custom},
      {"ha_model", c.ha_model, sizeof c.ha_model},
      {"ha_unique", c.ha_unique, sizeof c.ha_unique},
      {"ha_hostname", c.ha_hostname, sizeof c.ha_hostname},
      {"ha_if_main", c.ha_if_main, sizeof c.ha_if_main},
      {"ha_gateway", c.ha_gateway, sizeof c.ha_gateway},
      {"begin_time", c.begin_time, sizeof c.begin_time},
      {"is_hybrid", c.is_hybrid, sizeof c.is_hybrid},
      {"model_group", c.model_group, sizeof c.model_group},
      {"model0", c.model0, sizeof c.model0},
      {"model1", c.model1, sizeof c.model1},
      {"lan_num", c.lan_num, sizeof c.lan_num},
  };
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    v.push_back({"ha_if" + n, c.ha_if[i], sizeof c.ha_if[i]});
    v.push_back({"ha_ip" + n, c.ha_ip[i], sizeof c.ha_ip[i]});
    v.push_back({"ha_netmask" + n, c.ha_netmask[i], sizeof c.ha_netmask[i]});
    v.push_back({"ha_if_enabled" + n, c.ha_if_enabled[i], sizeof c.ha_if_enabled[i]});
    v.push_back({"ha_bond_if" + n, c.ha_bond_if[i], sizeof c.ha_bond_if[i]});
    v.push_back({"ha_bond_ip" + n, c.ha_bond_ip[i], sizeof c.ha_bond_ip[i]});
    v.push_back({"ha_bond_netmask" + n, c.ha_bond_netmask[i], sizeof c.ha_bond_netmask[i]});
    v.push_back({"ha_bond_if_enabled" + n, c.ha_bond_if_enabled[i], sizeof c.ha_bond_if_enabled[i]});
    v.push_back({"ha_mac_" + n, c.ha_mac_[i], sizeof c.ha_mac_[i]});
    v.push_back({"mac0_" + n, c.mac0_[i], sizeof c.mac0_[i]});
    v.push_back({"mac1_" + n, c.mac1_[i], sizeof c.mac1_[i]});
  }
  return v;
}

// A value of its own for each key, short enough for every field ("drbd_bond_mode_origin"
// holds one character).
std::string DistinctValue(size_t ordinal, size_t width) {
  return width == 2 ? std::string("m") : "v" + std::to_string(ordinal);
}

class ConfRecordTest : public SandboxTest {
 protected:
  std::string Conf(const std::string &key) { return KeyValue(Path(kPathHaConf), key); }
  std::string Cache(const std::string &key) { return KeyValue(Path(kPathHaConfCache), key); }
};

TEST_F(ConfRecordTest, GetFillsEachFieldFromItsOwnKey) {
  HA_CONF_STRUCT expected;
  memset(&expected, 0, sizeof expected);
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t ordinal = 0;
  for (const RecordValue &v : RecordValues(expected)) {
    const std::string value = DistinctValue(ordinal++, v.width);
    pairs.emplace_back(v.key, value);
    memcpy(v.field, value.c_str(), value.size());
  }
  WriteHaConf(pairs);

  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  EXPECT_EQ(0, HAConfStructGet(&conf));
  EXPECT_EQ(0, memcmp(&expected, &conf, sizeof conf));
  EXPECT_TRUE(Logs().empty()) << FormatLogs();
}

TEST_F(ConfRecordTest, GetOfAFileHoldingOnlyHost0KeepsEveryOtherField) {
  WriteHaConf({{"host0", "nodeA"}});
  HA_CONF_STRUCT conf;
  memset(&conf, 'x', sizeof conf);
  HA_CONF_STRUCT expected = conf;
  strcpy(expected.host0, "nodeA");

  EXPECT_EQ(0, HAConfStructGet(&conf));
  EXPECT_EQ(0, memcmp(&expected, &conf, sizeof conf));
  // A missing plain key is a debug note, a missing slot key an error.
  EXPECT_TRUE(Logged(LOG_DEBUG, "There is no key:host1"));
  EXPECT_TRUE(Logged(LOG_DEBUG, "There is no key:lan_num"));
  EXPECT_TRUE(Logged(LOG_ERR, "There is no key:ha_if0"));
  EXPECT_TRUE(Logged(LOG_ERR, "There is no key:mac1_11"));
  EXPECT_EQ(24u + 11 * 12, Logs().size());
}

TEST_F(ConfRecordTest, GetFailsWhenNothingCanBeRead) {
  HA_CONF_STRUCT conf;
  memset(&conf, 'x', sizeof conf);
  const HA_CONF_STRUCT before = conf;

  EXPECT_EQ(-1, HAConfStructGet(&conf)) << "missing file";
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get key:drbd_if"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get key:mac1_11"));

  WriteHaConf({});
  EXPECT_EQ(-1, HAConfStructGet(&conf)) << "empty file";
  EXPECT_EQ(0, memcmp(&before, &conf, sizeof conf));

  EXPECT_EQ(-1, HAConfStructGet(nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
}

// Another process rewrites ha.conf (a new file renamed into place) while the record is
// read: every field must come from the same version of the file, never a mix of two.
TEST_F(ConfRecordTest, GetTakesTheWholeRecordFromOneVersionOfTheFile) {
  HA_CONF_STRUCT scratch;
  auto version = [&](const char *value) {
    std::string text;
    for (const RecordValue &v : RecordValues(scratch)) text += v.key + "=\"" + value + "\"\n";
    return text;
  };
  WriteFile("/usr/kova/kovaha/etc/a", version("a"));
  WriteFile("/usr/kova/kovaha/etc/b", version("b"));
  WriteFile(kPathHaConf, version("a"));
  const std::string a = Path("/usr/kova/kovaha/etc/a");
  const std::string b = Path("/usr/kova/kovaha/etc/b");
  const std::string next = Path("/usr/kova/kovaha/etc/next");
  const std::string conf = Path(kPathHaConf);
  ChildProcess rewriter([&](ChildProcess::Control &c) {
    c.Ready();
    for (;;) {
      for (const std::string *version : {&b, &a}) {
        if (link(version->c_str(), next.c_str()) != 0 || rename(next.c_str(), conf.c_str()) != 0) return 1;
      }
    }
  });
  ASSERT_TRUE(rewriter.WaitReady());
  for (int i = 0; i < 200; ++i) {
    HA_CONF_STRUCT conf;
    memset(&conf, 0, sizeof conf);
    ASSERT_EQ(0, HAConfStructGet(&conf));
    const std::vector<RecordValue> values = RecordValues(conf);
    for (const RecordValue &v : values) ASSERT_STREQ(values.front().field, v.field) << v.key << " in read " << i;
  }
}

TEST_F(ConfRecordTest, GetCutsValuesToTheirFieldWidth) {
  const std::string sn(40, 's');
  WriteHaConf({{"ha_sn", sn}, {"ha_mac_3", "00:11:22:33:44:55:66"}, {"drbd_bond_mode_origin", "42"}});
  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  EXPECT_EQ(0, HAConfStructGet(&conf));
  EXPECT_EQ(std::string(35, 's'), conf.ha_sn);
  EXPECT_EQ("00:11:22:33:44:55", std::string(conf.ha_mac_[3]));
  EXPECT_EQ("4", std::string(conf.drbd_bond_mode_origin));
  EXPECT_EQ('\0', conf.ha_sn_custom[0]) << "the next field is not touched";
}

TEST_F(ConfRecordTest, SetOfAZeroedRecordEmptiesEveryKeyButTheCorosyncKey) {
  WriteHaConf({{"corosync_key", "secret"}, {"host0", "nodeA"}, {"ha_if11", "eth11"}, {"other", "kept"}});
  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  ASSERT_EQ(0, HAConfStructSet(&conf));

  size_t keys = 0;
  for (const RecordValue &v : RecordValues(conf)) {
    if (v.key == "corosync_key") continue;
    EXPECT_EQ("", Conf(v.key)) << v.key;
    ++keys;
  }
  EXPECT_EQ(24u + 11 * 12, keys);
  EXPECT_EQ("secret", Conf("corosync_key"));
  EXPECT_EQ("kept", Conf("other"));
  EXPECT_NE(std::string::npos, ReadFile(kPathHaConf).find("mac1_11=\"\"\n"));
  EXPECT_FALSE(Exists(kPathHaConfCache)) << "the record bypasses the cache";
}

TEST_F(ConfRecordTest, SetWritesEachFieldUnderItsOwnKeyWithinItsWidth) {
  WriteHaConf({{"corosync_key", "secret"}});
  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  std::vector<RecordValue> values = RecordValues(conf);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string value = DistinctValue(i, values[i].width);
    memcpy(values[i].field, value.c_str(), value.size());
  }
  // A field filled to its last byte, with no terminator, is read within its width.
  memset(conf.ha_model, 'M', sizeof conf.ha_model);
  ASSERT_EQ(0, HAConfStructSet(&conf));

  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].key == "corosync_key" || values[i].key == "ha_model") continue;
    EXPECT_EQ(DistinctValue(i, values[i].width), Conf(values[i].key)) << values[i].key;
  }
  EXPECT_EQ("secret", Conf("corosync_key"));
  EXPECT_EQ(std::string(16, 'M'), Conf("ha_model"));
}

TEST_F(ConfRecordTest, SetWritesNothingWhenAValueCannotBeStored) {
  WriteHaConf({{"host0", "nodeA"}});
  const std::string before = ReadFile(kPathHaConf);
  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  strcpy(conf.host1, "node\nB");  // a line break cannot be stored in a line-based file
  EXPECT_EQ(-1, HAConfStructSet(&conf));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
  EXPECT_EQ(before, ReadFile(kPathHaConf));
  ClearLogs();

  EXPECT_EQ(-1, HAConfStructSet(nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
}

// The whole record and the reset may change any value the cache holds; it wins over
// ha.conf, so it goes before ha.conf changes and readers then get the new values.
TEST_F(ConfRecordTest, RecordAndResetLeaveNoCachedValueBehindThem) {
  Symlink(kPathCp, "/bin/cp");
  const std::vector<std::pair<const char *, std::function<int()>>> writers = {
      {"record",
       [] {
         HA_CONF_STRUCT conf;
         memset(&conf, 0, sizeof conf);
         strcpy(conf.host1, "nodeD");
         return HAConfStructSet(&conf);
       }},
      {"reset with defaults",
       [this] {
         WriteFile(kPathHaConfDefaults, "host1=\"nodeD\"\n");
         return KOVAHAResetConf();
       }},
      {"reset without defaults",
       [this] {
         Remove(kPathHaConfDefaults);
         return KOVAHAResetConf();
       }},
  };
  for (const auto &[name, write] : writers) {
    SCOPED_TRACE(name);
    WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
    Remove(kPathHaConfCache);
    char host[64] = {0};
    ASSERT_EQ(0, KOVAHAGetConf(HA_CONF_HOST1, 0, host, sizeof host));
    ASSERT_EQ("nodeB", Cache("host1"));
    ASSERT_EQ(0, write());
    EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_HOST1, 0, host, sizeof host));
    EXPECT_EQ(Conf("host1"), host);
  }
}

TEST_F(ConfRecordTest, ResetCopiesTheDefaultsFileWithCp) {
  Symlink(kPathCp, "/bin/cp");
  WriteHaConf({{"host0", "nodeA"}, {"corosync_key", "secret"}});
  WriteFile(kPathHaConfDefaults, "host0=\"\"\nha_if_main=\"eth0\"\n");
  EXPECT_EQ(0, KOVAHAResetConf());
  EXPECT_EQ("host0=\"\"\nha_if_main=\"eth0\"\n", ReadFile(kPathHaConf));
}

TEST_F(ConfRecordTest, ResetFailsWhenTheCopyFails) {
  InstallFakeTool(kPathCp).Reply("", 1);
  WriteHaConf({{"host0", "nodeA"}});
  WriteFile(kPathHaConfDefaults, "host0=\"\"\n");
  EXPECT_EQ(-1, KOVAHAResetConf());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to copy ha.conf."));
  EXPECT_EQ("nodeA", Conf("host0"));
  const std::vector<ToolCall> calls = ToolCalls(kPathCp);
  ASSERT_EQ(1u, calls.size());
  // The copy goes to a temporary file beside ha.conf, never onto ha.conf itself.
  EXPECT_THAT(calls[0].argv,
              ::testing::ElementsAre(Path(kPathCp), "-f", Path(kPathHaConfDefaults), Path(kPathHaConf) + ".reset"));
  EXPECT_THAT(ListDir("/usr/kova/kovaha/etc"), ::testing::ElementsAre("ha.conf"));
}

// On a disk that holds the old file but not the defaults, ha.conf stays as it was (the
// copy fails into the temporary file); once there is room it is the whole defaults. A
// temporary file left by a reset that was killed goes with the next reset.
TEST_F(ConfRecordTest, ResetOnAFullDiskLeavesHaConfAsItWasOrTheDefaults) {
  Symlink(kPathCp, "/bin/cp");
  std::string defaults;
  for (int i = 0; defaults.size() < 48 * 1024; ++i) defaults += "key" + std::to_string(i) + "=\"value\"\n";
  WriteFile(kPathHaConfDefaults, defaults);
  MakeDir("/usr/kova/kovaha/etc");
  const std::string etc = Path("/usr/kova/kovaha/etc");
  const std::string old = "host0=\"nodeA\"\nha_if_main=\"eth0\"\n";
  const int result = OnSmallTmpfs(etc, 32, [&] {
    WriteFile(kPathHaConf, old);
    ClearLogs();
    if (KOVAHAResetConf() != -1) return 1;
    if (!Logged(LOG_ERR, "Failed to copy ha.conf.")) return 2;
    if (ReadFile(kPathHaConf) != old) return 3;
    if (ListDir("/usr/kova/kovaha/etc") != std::vector<std::string>{"ha.conf"}) return 4;
    return 0;
  });
  if (result == kCannot) GTEST_SKIP() << "a mount namespace of our own needs root";
  EXPECT_EQ(0, result);

  WriteHaConf({{"host0", "nodeA"}});
  WriteFile(std::string(kPathHaConf) + ".reset", "left by a reset that was killed");
  EXPECT_EQ(0, KOVAHAResetConf());
  EXPECT_EQ(defaults, ReadFile(kPathHaConf));
  EXPECT_THAT(ListDir("/usr/kova/kovaha/etc"), ::testing::ElementsAre("ha.conf"));
}

TEST_F(ConfRecordTest, ResetWithoutDefaultsEmptiesEveryValueAndKeepsEveryKey) {
  WriteFile(kPathHaConf, "host0=\"nodeA\"\n# comment\nha_if3=eth3\ncorosync_key=\"secret\"\n");
  EXPECT_EQ(0, KOVAHAResetConf());
  EXPECT_EQ("", Conf("host0"));
  EXPECT_EQ("", Conf("ha_if3"));
  EXPECT_EQ("", Conf("corosync_key"));
  EXPECT_NE(std::string::npos, ReadFile(kPathHaConf).find("# comment\n"));
  EXPECT_FALSE(Exists(kPathHaConfCache));
}

TEST_F(ConfRecordTest, ResetWithoutDefaultsOfAFileWithoutPairsHasNothingToDo) {
  WriteFile(kPathHaConf, "");
  EXPECT_EQ(0, KOVAHAResetConf());
  EXPECT_EQ("", ReadFile(kPathHaConf));
}

TEST_F(ConfRecordTest, ResetWithoutDefaultsFailsWithoutAFile) {
  EXPECT_EQ(-1, KOVAHAResetConf());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get pair."));
}

// The remote types resolve on each write; emptying the other node's name on the way must
// not turn the later writes onto this node's own keys.
struct CleanRemoteCase {
  const char *label;
  const char *hostFile;      // the host-identity file as found, line end and all
  const char *remoteSuffix;  // "1": host1, ip1, mac1_N are the other node's
  const char *localSuffix;
};

void PrintTo(const CleanRemoteCase &c, std::ostream *os) { *os << c.label; }

class CleanConfRemoteTest : public ConfRecordTest, public ::testing::WithParamInterface<CleanRemoteCase> {};

TEST_P(CleanConfRemoteTest, EmptiesOnlyTheOtherNodesValues) {
  const CleanRemoteCase &c = GetParam();
  WriteFile("/tmp/.ha.hostname.original", c.hostFile);
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"host0", "nodeA"}, {"host1", "nodeB"}, {"ip0", "10.0.0.1"}, {"ip1", "10.0.0.2"}, {"is_hybrid", "true"}};
  for (int i = 0; i < 12; ++i) {
    pairs.emplace_back("mac0_" + std::to_string(i), "02:00:00:00:00:0" + std::to_string(i % 10));
    pairs.emplace_back("mac1_" + std::to_string(i), "02:00:00:00:01:0" + std::to_string(i % 10));
  }
  WriteHaConf(pairs);
  const std::string localHost = Conf(std::string("host") + c.localSuffix);
  const std::string localIp = Conf(std::string("ip") + c.localSuffix);

  ASSERT_EQ(0, KOVAHACleanConfRemote()) << FormatLogs();
  EXPECT_EQ("false", Conf("is_hybrid"));
  EXPECT_EQ("", Conf(std::string("host") + c.remoteSuffix));
  EXPECT_EQ("", Conf(std::string("ip") + c.remoteSuffix));
  EXPECT_EQ(localHost, Conf(std::string("host") + c.localSuffix));
  EXPECT_EQ(localIp, Conf(std::string("ip") + c.localSuffix));
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ("", Conf(std::string("mac") + c.remoteSuffix + "_" + n)) << n;
    EXPECT_NE("", Conf(std::string("mac") + c.localSuffix + "_" + n)) << n;
    EXPECT_EQ("", Cache(std::string("mac") + c.remoteSuffix + "_" + n)) << "the cache follows";
  }
  // On host1 emptying host0 removes the cache that still gave its old name (so no crash
  // leaves it giving that name): then is_hybrid is no longer cached, and reads take it from
  // ha.conf.
  EXPECT_THAT(Cache("is_hybrid"), ::testing::AnyOf("false", "<none>"));
}

INSTANTIATE_TEST_SUITE_P(BothNodes, CleanConfRemoteTest,
                         ::testing::Values(CleanRemoteCase{"nodeA", "nodeA", "1", "0"},
                                           CleanRemoteCase{"nodeB", "nodeB", "0", "1"},
                                           CleanRemoteCase{"nodeAWithNewline", "nodeA\n", "1", "0"},
                                           CleanRemoteCase{"nodeAWithCrLf", "nodeA\r\n", "1", "0"}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ConfRecordTest, CleanConfRemoteStopsAtTheFirstFailedWrite) {
  // Without host0 the other node cannot be told: is_hybrid is written, then the rest fails.
  SetOwnHostname("nodeA");
  WriteHaConf({{"host1", "nodeB"}});
  EXPECT_EQ(-1, KOVAHACleanConfRemote());
  EXPECT_TRUE(Logged(LOG_ERR, "failed to clean remote host."));
  EXPECT_TRUE(NotLogged("failed to clean remote ip."));
  EXPECT_EQ("false", Conf("is_hybrid"));
  EXPECT_EQ("nodeB", Conf("host1"));
}

}  // namespace
}  // namespace kovaha::test
