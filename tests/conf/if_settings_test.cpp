// SPDX-License-Identifier: LGPL-2.1-or-later
// Per-interface settings read through the slot of an interface.
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

// Checks that an interface name is turned into the right configuration key and that the values
// behind it are read back. The name gives a family, eth or bond, and a slot number, and the two
// together with the wanted setting form the key. KOVAHAGetConfByIF reads one setting and does so
// without HA enabled, while KOVAHAGetIFConfInfo needs HA and collects address, netmask and enabled
// state in one call. Failures are told apart by their log text, so the tests clear the log where
// an earlier message could match again.
class IfSettingsTest : public SandboxTest {
 protected:
  std::string Conf(const std::string &key) { return KeyValue(Path(kPathHaConf), key); }
};

struct ConfByIFCase {
  unsigned int field;
  const char *ifname;
  const char *key;
};

void PrintTo(const ConfByIFCase &c, std::ostream *os) { *os << c.ifname << "/" << c.field; }

class ConfByIFTest : public IfSettingsTest, public ::testing::WithParamInterface<ConfByIFCase> {};

// The expected key is the only one in the file, so a lookup under the wrong family or slot finds
// nothing and fails.
TEST_P(ConfByIFTest, ReadsTheKeyOfTheInterfacesFamilyAndSlot) {
  const ConfByIFCase &c = GetParam();
  WriteHaConf({{c.key, "wanted"}});
  char buf[32] = {0};
  EXPECT_EQ(0, KOVAHAGetConfByIF(c.field, c.ifname, buf, sizeof buf)) << FormatLogs();
  EXPECT_STREQ("wanted", buf);
}

// An "ovs_" prefix does not change the key: "ovs_bond1" reads ha_bond_ip1, just as "bond1" would.
// "ovs_eth11" covers a slot of two digits, which is also the last one.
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
  // Here the setting is out of range while the interface is good, so the error is a bad argument.
  EXPECT_EQ(-1, KOVAHAGetConfByIF(4, "eth0", buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
  ClearLogs();
  // Slots end at 11, so eth12 parses as a name but has no key.
  EXPECT_EQ(-1, KOVAHAGetConfByIF(HA_IF_CONF_NAME, "eth12", buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get the key of conf type 25, idx 12"));
  // A name of neither family is refused as not supported, a different error from a slot that is
  // too high.
  EXPECT_EQ(-1, KOVAHAGetConfByIF(HA_IF_CONF_NAME, "wlan0", buf, sizeof buf));
  EXPECT_EQ(ERR_NOT_SUPPORTED, KVLIBErrGet());
}

struct EnabledValueCase {
  const char *value;
  // The exact number the call must store, 1 or 0.
  int enabled;
};

void PrintTo(const EnabledValueCase &c, std::ostream *os) { *os << '"' << c.value << '"'; }

class IfConfInfoEnabledTest : public IfSettingsTest, public ::testing::WithParamInterface<EnabledValueCase> {};

TEST_P(IfConfInfoEnabledTest, OnlyTheExactTrueIsEnabled) {
  EnableHa();
  WriteHaConf(
      {{"ha_bond_ip2", "10.0.2.1"}, {"ha_bond_netmask2", "255.255.0.0"}, {"ha_bond_if_enabled2", GetParam().value}});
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
                         [](const auto &info) {
                           return info.param.value[0] != '\0' ? std::string(info.param.value) : "Empty";
                         });

TEST_F(IfSettingsTest, IfConfInfoFailures) {
  // Slot 3 has an address and a netmask but no enabled key, so the call gets as far as its last
  // lookup before it fails.
  WriteHaConf({{"ha_ip3", "10.0.3.1"}, {"ha_netmask3", "255.255.255.0"}});
  char ip[20], netmask[20];
  int enabled;
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logs().empty()) << "HA not enabled is silent\n" << FormatLogs();

  EnableHa();
  // A missing enabled key is an error, unlike an empty one, which counts as disabled.
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get if enabled from conf. [eth3] 3."));
  // Slot 4 has no keys at all, and the message names the address, the first value looked up.
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth4", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get ip from conf. [eth4] 4."));
  // eth12 gets past the parsing of the name and fails only at the address lookup, whereas "lo" is
  // refused by the parser itself.
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth12", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get ip from conf. [eth12] 12."));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("lo", ip, sizeof ip, netmask, sizeof netmask, &enabled));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to parse interface lo"));
  ClearLogs();
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, 0, netmask, sizeof netmask, &enabled));
  EXPECT_EQ(-1, KOVAHAGetIFConfInfo("eth3", ip, sizeof ip, netmask, sizeof netmask, nullptr));
  // The log was cleared above, so the count covers just the zero size and the null pointer.
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
}

}  // namespace
}  // namespace kovaha::test
