// SPDX-License-Identifier: LGPL-2.1-or-later
// An interface's settings written, and the service-address restart that follows.
#include <string.h>

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace kovaha::test {
namespace {

// Exercises KOVAHASetIFConfInfo, which writes one interface's slot in the HA configuration and
// then restarts the service address through fake tools. The fixture reads single keys back from
// the configuration file and reduces the agent's calls to their action words, so a test can
// compare what was stored with what was restarted. The table of cases covers which keys change for
// each interface family and enabled value; the later tests cover the return value and the refusals
// that come before anything is written.
class IfConfWriteTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The restart of the service address goes through the resource manager and the agent.
    InstallFakeTool(kPathCrmResource);
    InstallFakeTool(kPathCibadmin);
    InstallFakeTool(kPathIpAgent);
  }
  std::string Conf(const std::string &key) { return KeyValue(Path(kPathHaConf), key); }
  // The first argument is the tool's own path, so the action is the second. A call without one is
  // kept as an empty string, so the number of calls stays right.
  std::vector<std::string> AgentActions() {
    std::vector<std::string> actions;
    for (const ToolCall &call : ToolCalls(kPathIpAgent)) actions.push_back(call.argv.size() > 1 ? call.argv[1] : "");
    return actions;
  }
};

struct SetCase {
  const char *name;
  const char *ifname;
  int enabled;
  const char *family;  // key prefix of the interface's family
  // When false, the old name, address and netmask must survive; the if_enabled key is written
  // either way.
  bool writesSettings;
};

void PrintTo(const SetCase &c, std::ostream *os) { *os << c.name; }

class SetIFConfInfoTest : public IfConfWriteTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetIFConfInfoTest, WritesTheSlotAndRestartsTheServiceAddress) {
  const SetCase &c = GetParam();
  const std::string f = c.family;
  EnableHa();
  // The old name, address and netmask differ from the new ones, so an untouched key can be told
  // from a rewritten one.
  WriteHaConf({{f + "if2", "old"}, {f + "ip2", "1.1.1.1"}, {f + "netmask2", "255.0.0.0"}, {f + "if_enabled2", "true"}});

  ASSERT_EQ(0, KOVAHASetIFConfInfo(c.ifname, "10.0.0.2", "255.255.255.0", c.enabled)) << FormatLogs();
  EXPECT_EQ(c.writesSettings ? c.ifname : "old", Conf(f + "if2"));
  EXPECT_EQ(c.writesSettings ? "10.0.0.2" : "1.1.1.1", Conf(f + "ip2"));
  EXPECT_EQ(c.writesSettings ? "255.255.255.0" : "255.0.0.0", Conf(f + "netmask2"));
  // Exactly 1 means enabled: a value of 2 stores "false" and leaves the old settings, just as 0
  // does.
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

TEST_F(IfConfWriteTest, SetIFConfInfoResultIsTheRestartsAlone) {
  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  // eth12 has no slot: every write fails, the restart still runs and decides.
  EXPECT_EQ(0, KOVAHASetIFConfInfo("eth12", "10.0.0.12", "255.255.255.0", 1));
  // One line for each of the four keys, so a failed write does not stop the writes after it.
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:25. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:26. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:27. idx:12."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set config:28. idx:12."));
  EXPECT_THAT(AgentActions(), ElementsAre("stop", "start"));

  // Every write succeeds but the address cannot be stopped: failure, and no start.
  ClearToolCalls();
  ClearLogs();
  // Status 1 answers the stop, and the restart gives up there. The result is -1, yet the new
  // settings stay in the file; nothing is rolled back.
  InstallFakeTool(kPathIpAgent).Reply("", 1);
  EXPECT_EQ(-1, KOVAHASetIFConfInfo("eth1", "10.0.0.1", "255.255.255.0", 1));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to restart ip."));
  EXPECT_EQ("eth1", Conf("ha_if1"));
  EXPECT_EQ("true", Conf("ha_if_enabled1"));
  EXPECT_THAT(AgentActions(), ElementsAre("stop"));
}

TEST_F(IfConfWriteTest, SetIFConfInfoNeedsHaAndAnInterface) {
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

}  // namespace
}  // namespace kovaha::test
