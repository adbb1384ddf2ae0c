// SPDX-License-Identifier: LGPL-2.1-or-later
// Per-interface settings, the service-address restart after an update, MAC addresses and
// the live address of the HA alias.
#include <sched.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace kovaha::test {
namespace {

class IfSettingsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The restart of the service address goes through the resource manager and the agent.
    InstallFakeTool(kPathCrmResource);
    InstallFakeTool(kPathCibadmin);
    InstallFakeTool(kPathIpAgent);
  }
  std::string Conf(const std::string &key) { return KeyValue(Path(kPathHaConf), key); }
  std::vector<std::string> AgentActions() {
    std::vector<std::string> actions;
    for (const ToolCall &call : ToolCalls(kPathIpAgent)) actions.push_back(call.argv.size() > 1 ? call.argv[1] : "");
    return actions;
  }
};

struct ConfByIFCase {
  unsigned int field;
  const char *ifname;
  const char *key;
};

void PrintTo(const ConfByIFCase &c, std::ostream *os) { *os << c.ifname << "/" << c.field; }

class ConfByIFTest : public IfSettingsTest, public ::testing::WithParamInterface<ConfByIFCase> {};

TEST_P(ConfByIFTest, ReadsTheKeyOfTheInterfacesFamilyAndSlot) {
  const ConfByIFCase &c = GetParam();
  WriteHaConf({{c.key, "wanted"}});
  char buf[32] = {0};
  EXPECT_EQ(0, KOVAHAGetConfByIF(c.field, c.ifname, buf, sizeof buf)) << FormatLogs();
  EXPECT_STREQ("wanted", buf);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfByIFTest,
                         ::testing::Values(ConfByIFCase{HA_IF_CONF_IP, "ovs_bond1", "ha_bond_ip1"},
                                           ConfByIFCase{HA_IF_CONF_ENABLED, "eth3", "ha_if_enabled3"},
                                           ConfByIFCase{HA_IF_CONF_NAME, "bond0", "ha_bond_if0"},
                                           ConfByIFCase{HA_IF_CONF_NETMASK, "ovs_eth11", "ha_netmask11"},
                                           ConfByIFCase{HA_IF_CONF_ENABLED, "bond2", "ha_bond_if_enabled2"}),
                         [](const auto &info) { return std::string(info.param.key); });

TEST_F(IfSettingsTest, ConfByIFRefusesWhatHasNoSlot) {
  WriteHaConf({{"ha_if0", "eth0"}});
  char buf[32];
  EXPECT_EQ(-1, KOVAHAGetConfByIF(4, "eth0", buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
  ClearLogs();
  EXPECT_EQ(-1, KOVAHAGetConfByIF(HA_IF_CONF_NAME, "eth12", buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get the key of conf type 25, idx 12"));
  EXPECT_EQ(-1, KOVAHAGetConfByIF(HA_IF_CONF_NAME, "wlan0", buf, sizeof buf));
  EXPECT_EQ(ERR_NOT_SUPPORTED, KVLIBErrGet());
}

struct EnabledValueCase {
  const char *value;
  int enabled;
};

void PrintTo(const EnabledValueCase &c, std::ostream *os) { *os << '"' << c.value << '"'; }

class IfConfInfoEnabledTest : public IfSettingsTest, public ::testing::WithParamInterface<EnabledValueCase> {};

TEST_P(IfConfInfoEnabledTest, OnlyTheExactTrueIsEnabled) {
  EnableHa();
  WriteHaConf({{"ha_bond_ip2", "10.0.2.1"}, {"ha_bond_netmask2", "255.255.0.0"}, {"ha_bond_if_enabled2", GetParam().value}});
  char ip[20], netmask[20];
  int enabled = -1;
  ASSERT_EQ(0, KOVAHAGetIFConfInfo("ovs_bond2", ip, sizeof ip, netmask, sizeof netmask, &enabled)) << FormatLogs();
  EXPECT_STREQ("10.0.2.1", ip);
  EXPECT_STREQ("255.255.0.0", netmask);
  EXPECT_EQ(GetParam().enabled, enabled);
}

INSTANTIATE_TEST_SUITE_P(Values, IfConfInfoEnabledTest,
                         ::testing::Values(EnabledValueCase{"true", 1}, EnabledValueCase{"True", 0},
                                           EnabledValueCase{"yes", 0}, EnabledValueCase{"false", 0},
                                           EnabledValueCase{"", 0}),
                         [](const auto &info) { return info.param.value[0] != '\0' ? std::string(info.param.value) : "Empty"; });

TEST_F(IfSettingsTest, IfConfInfoFailures) {
  WriteHaConf({{"ha_ip3", "10.0.3.1"}, {"ha_netmask3", "255.255.255.0"}});
  char ip[20], netmask[20];
  int enabled;
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logs().empty()) << "HA not enabled is silent\n" << FormatLogs();

  EnableHa();
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get if enabled from conf. [eth3] 3."));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth4", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get ip from conf. [eth4] 4."));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth12", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get ip from conf. [eth12] 12."));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("lo", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to parse interface lo"));
  ClearLogs();
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, 0, netmask, sizeof netmask, &enabled));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, nullptr));
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
}

struct SetCase {
  const char *name;
  const char *ifname;
  int enabled;
  const char *family;  // key prefix of the interface's family
  bool writesSettings;
};

void PrintTo(const SetCase &c, std::ostream *os) { *os << c.name; }

class SetIFConfInfoTest : public IfSettingsTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetIFConfInfoTest, WritesTheSlotAndRestartsTheServiceAddress) {
  const SetCase &c = GetParam();
  const std::string f = c.family;
  EnableHa();
  WriteHaConf({{f + "if2", "old"}, {f + "ip2", "1.1.1.1"}, {f + "netmask2", "255.0.0.0"}, {f + "if_enabled2", "true"}});

  ASSERT_EQ(0, KOVAHASetIFConfInfo(c.ifname, "10.0.0.2", "255.255.255.0", c.enabled)) << FormatLogs();
  EXPECT_EQ(c.writesSettings ? c.ifname : "old", Conf(f + "if2"));
  EXPECT_EQ(c.writesSettings ? "10.0.0.2" : "1.1.1.1", Conf(f + "ip2"));
  EXPECT_EQ(c.writesSettings ? "255.255.255.0" : "255.0.0.0", Conf(f + "netmask2"));
  EXPECT_EQ(c.enabled == 1 ? "true" : "false", Conf(f + "if_enabled2"));
  EXPECT_THAT(AgentActions(), ElementsAre("stop", "start"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetIFConfInfoTest,
                         ::testing::Values(SetCase{"Enable", "eth2", 1, "ha_", true},
                                           SetCase{"Disable", "eth2", 0, "ha_", false},
                                           SetCase{"TwoIsNotEnabled", "ovs_eth2", 2, "ha_", false},
                                           SetCase{"EnableBond", "ovs_bond2", 1, "ha_bond_", true},
                                           SetCase{"DisableBond", "bond2", 0, "ha_bond_", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IfSettingsTest, SetIFConfInfoResultIsTheRestartsAlone) {
  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  // eth12 has no slot: every write fails, the restart still runs and decides.
  EXPECT_EQ(0, KOVAHASetIFConfInfo("eth12", "10.0.0.12", "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:25. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:26. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:27. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:28. idx:12."));
  EXPECT_THAT(AgentActions(), ElementsAre("stop", "start"));

  // Every write succeeds but the address cannot be stopped: failure, and no start.
  ClearToolCalls();
  ClearLogs();
  InstallFakeTool(kPathIpAgent).Reply("", 1);
  EXPECT_EQ(-1, KOVAHASetIFConfInfo("eth1", "10.0.0.1", "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to restart ip."));
  EXPECT_EQ("eth1", Conf("ha_if1"));
  EXPECT_EQ("true", Conf("ha_if_enabled1"));
  EXPECT_THAT(AgentActions(), ElementsAre("stop"));
}

TEST_F(IfSettingsTest, SetIFConfInfoNeedsHaAndAnInterface) {
  WriteHaConf({{"host0", "nodeA"}});
  EXPECT_EQ(-1, KOVAHASetIFConfInfo("eth1", "10.0.0.1", "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, "ha not runnign"));
  EnableHa();
  EXPECT_EQ(-1, KOVAHASetIFConfInfo("wlan1", "10.0.0.1", "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to parse interface wlan1"));
  EXPECT_EQ(-1, KOVAHASetIFConfInfo("eth1", nullptr, "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
  EXPECT_EQ("<none>", Conf("ha_if1"));
  EXPECT_TRUE(AgentActions().empty());
}

TEST_F(IfSettingsTest, MacFromTheConfigurationWhileClustered) {
  EnableHa();
  WriteHaConf({{"ha_mac_2", "00:11:32:aa:bb:cc"}});
  char buf[18];
  EXPECT_EQ(0, KOVAHAGetMac(2, buf, sizeof buf));
  EXPECT_STREQ("00:11:32:aa:bb:cc", buf);
  EXPECT_EQ(-1, KOVAHAGetMac(2, nullptr, 18));
  EXPECT_EQ(-1, KOVAHAGetMac(2, buf, 0));
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
}

TEST_F(IfSettingsTest, RelatedIFInfoChecksBeforeTouchingAnInterface) {
  char ip[16], netmask[16];
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo("eth0", nullptr, 16, netmask, 0));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo("eth0", ip, sizeof ip, nullptr, 0));
  EXPECT_EQ(ERR_NOT_SUPPORTED, KVLIBErrGet());
  EXPECT_TRUE(Logs().empty()) << FormatLogs();

  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo("", ip, sizeof ip, nullptr, 0));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get HA main interface"));
}

TEST_F(IfSettingsTest, RelatedIFInfoNeedsTheInterfaceConfiguredAndEnabledInItsSlot) {
  EnableHa();
  WriteHaConf({{"ha_if_main", "eth0"}, {"ha_if0", "ovs_eth0"}, {"ha_if_enabled0", "true"}, {"ha_if1", "eth1"},
               {"ha_if_enabled1", "false"}});
  char ip[16];
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo(nullptr, ip, sizeof ip, nullptr, 0));
  EXPECT_TRUE(Logged(LOG_DEBUG, "Failed to get eth0 in ha.conf [ovs_eth0]"));
  ClearLogs();
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo("eth1", ip, sizeof ip, nullptr, 0));
  EXPECT_TRUE(Logs().empty()) << "configured but not enabled\n" << FormatLogs();
  EXPECT_EQ(-1, KOVAHAGetRelatedIFInfo("eth2", ip, sizeof ip, nullptr, 0));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get eth2 enabled in ha.conf"));
}

// Tests on real interfaces, in a network namespace of a child process so that nothing
// outside it is touched.
class LiveInterfaceTest : public IfSettingsTest {
 protected:
  void SetUp() override {
    IfSettingsTest::SetUp();
    for (const char *candidate : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
      if (access(candidate, X_OK) == 0) ip_ = candidate;
  }

  // Runs body in a child with a fresh network namespace, after the ip commands of setup
  // (each without the program name); body's text comes back. Callers check first with
  // KOVAHA_REQUIRE_LIVE_INTERFACES.
  std::string InNetns(const std::vector<std::vector<std::string>> &setup, const std::function<std::string()> &body) {
    const std::string resultFile = Root() + "/netns-result";
    ChildProcess child([&](ChildProcess::Control &) {
      if (unshare(CLONE_NEWNET) != 0) return 90;
      for (const std::vector<std::string> &args : setup) {
        std::vector<std::string> argv = {ip_};
        argv.insert(argv.end(), args.begin(), args.end());
        if (RunCommand(argv).exit_code != 0) return 91;
      }
      FILE *f = fopen(resultFile.c_str(), "we");
      if (f == nullptr) return 92;
      const std::string result = body();
      fputs(result.c_str(), f);
      return fclose(f) == 0 ? 0 : 93;
    });
    const int status = child.Wait();
    EXPECT_EQ(0, status) << "the child in the network namespace failed (90: unshare, 91: an ip command, "
                            "92: opening the result file, 93: writing it)";
    return status == 0 ? ReadFile("/netns-result") : "";
  }

  // Why live interfaces cannot be made here, or "" when they can (run as root).
  std::string Unavailable() {
    if (ip_.empty()) return "needs the ip tool to make interfaces";
    ChildProcess probe([](ChildProcess::Control &) { return unshare(CLONE_NEWNET) == 0 ? 0 : 1; });
    if (probe.Wait() != 0) return "cannot make a network namespace here";
    return "";
  }

  std::string ip_;
};

// Skips with the reason unless live interfaces can be made; in CI that is a failure.
#define KOVAHA_REQUIRE_LIVE_INTERFACES()                       \
  do {                                                         \
    KOVAHA_REQUIRE_ROOT();                                     \
    const std::string why = Unavailable();                     \
    if (!why.empty()) {                                        \
      if (InCi()) FAIL() << why;                               \
      GTEST_SKIP() << why;                                     \
    }                                                          \
  } while (0)

// Logs of the child are its own: hand back the messages with the result.
std::string Messages() {
  std::string text;
  for (const std::string &m : LogMessages()) text += m + "\n";
  return text;
}

TEST_F(LiveInterfaceTest, MacFallsBackToTheHardwareAddressOfOvsEth) {
  KOVAHA_REQUIRE_LIVE_INTERFACES();
  WriteHaConf({{"host0", "nodeA"}});
  const std::string result = InNetns(
      {{"link", "add", "ovs_eth2", "type", "veth", "peer", "name", "p0"},
       {"link", "set", "ovs_eth2", "address", "02:ab:cd:ef:01:9a"}},
      [this] {
        std::string out;
        char buf[18];
        // Not clustered: straight to the interface.
        int r = KOVAHAGetMac(2, buf, sizeof buf);
        out += std::to_string(r) + " " + buf + "\n" + Messages();
        // Clustered, but nothing recorded for number 2.
        EnableHa();
        ClearLogs();
        memset(buf, 0, sizeof buf);
        r = KOVAHAGetMac(2, buf, sizeof buf);
        out += std::to_string(r) + " " + buf + "\n";
        // A cut buffer still gets a terminated prefix.
        char small[9];
        r = KOVAHAGetMac(2, small, sizeof small);
        out += std::to_string(r) + " " + small + "\n";
        r = KOVAHAGetMac(3, buf, sizeof buf);
        out += std::to_string(r) + "\n" + Messages();
        return out;
      });
  EXPECT_EQ(
      "0 02:ab:cd:ef:01:9a\n"
      "HA is not running\n"
      "0 02:ab:cd:ef:01:9a\n"
      "0 02:ab:cd\n"
      "-1\n"
      "Failed to get original mac: ovs_eth3. No such device\n",
      result);
}

TEST_F(LiveInterfaceTest, RelatedIFInfoReadsTheHaAliasOfTheInterface) {
  KOVAHA_REQUIRE_LIVE_INTERFACES();
  EnableHa();
  WriteHaConf({{"ha_if_main", "eth0"}, {"ha_if0", "eth0"}, {"ha_if_enabled0", "true"}, {"ha_if1", "eth1"},
               {"ha_if_enabled1", "true"}});
  const std::string result = InNetns(
      {{"link", "add", "eth0", "type", "veth", "peer", "name", "p0"},
       {"link", "add", "eth1", "type", "veth", "peer", "name", "p1"},
       {"addr", "add", "10.23.0.7/24", "dev", "eth0"},
       {"addr", "add", "10.23.0.5/22", "dev", "eth0", "label", "eth0:HA"},
       {"addr", "add", "10.24.0.1/24", "dev", "eth1"}},
      [] {
        std::string out;
        char ip[16] = {0}, netmask[16] = {0};
        int r = KOVAHAGetRelatedIFInfo("eth0", ip, sizeof ip, netmask, sizeof netmask);
        out += std::to_string(r) + " " + ip + " " + netmask + "\n";
        // The main interface, address only.
        char ip2[16] = {0};
        r = KOVAHAGetRelatedIFInfo("", ip2, sizeof ip2, nullptr, 0);
        out += std::to_string(r) + " " + ip2 + "\n";
        char netmask2[16] = {0};
        r = KOVAHAGetRelatedIFInfo(nullptr, nullptr, 0, netmask2, sizeof netmask2);
        out += std::to_string(r) + " " + netmask2 + "\n";
        // eth1 has an address but no HA alias.
        ClearLogs();
        r = KOVAHAGetRelatedIFInfo("eth1", ip, sizeof ip, nullptr, 0);
        out += std::to_string(r) + "\n" + Messages();
        return out;
      });
  EXPECT_THAT(result, StartsWith("0 10.23.0.5 255.255.252.0\n"
                                 "0 10.23.0.5\n"
                                 "0 255.255.252.0\n"
                                 "-1\n"
                                 "ioctl addr failed - eth1:HA: "));
}

}  // namespace
}  // namespace kovaha::test
