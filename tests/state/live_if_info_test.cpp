// SPDX-License-Identifier: LGPL-2.1-or-later
// What the kernel holds for an interface: the MAC address (from the configuration while
// clustered) and the live address of the HA alias.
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

class LiveIfInfoTest : public SandboxTest {
 protected:
  std::string Conf(const std::string &key) { return KeyValue(Path(kPathHaConf), key); }
};

TEST_F(LiveIfInfoTest, MacFromTheConfigurationWhileClustered) {
  EnableHa();
  WriteHaConf({{"ha_mac_2", "00:11:32:aa:bb:cc"}});
  char buf[18];
  EXPECT_EQ(0, KOVAHAGetMac(2, buf, sizeof buf));
  EXPECT_STREQ("00:11:32:aa:bb:cc", buf);
  EXPECT_EQ(-1, KOVAHAGetMac(2, nullptr, 18));
  EXPECT_EQ(-1, KOVAHAGetMac(2, buf, 0));
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
}

TEST_F(LiveIfInfoTest, RelatedIFInfoChecksBeforeTouchingAnInterface) {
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

TEST_F(LiveIfInfoTest, RelatedIFInfoNeedsTheInterfaceConfiguredAndEnabledInItsSlot) {
  EnableHa();
  WriteHaConf({{"ha_if_main", "eth0"},
               {"ha_if0", "ovs_eth0"},
               {"ha_if_enabled0", "true"},
               {"ha_if1", "eth1"},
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
class LiveInterfaceTest : public LiveIfInfoTest {
 protected:
  void SetUp() override {
    LiveIfInfoTest::SetUp();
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
#define KOVAHA_REQUIRE_LIVE_INTERFACES()   \
  do {                                     \
    KOVAHA_REQUIRE_ROOT();                 \
    const std::string why = Unavailable(); \
    if (!why.empty()) {                    \
      if (InCi()) FAIL() << why;           \
      GTEST_SKIP() << why;                 \
    }                                      \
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
  const std::string result = InNetns({{"link", "add", "ovs_eth2", "type", "veth", "peer", "name", "p0"},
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
  WriteHaConf({{"ha_if_main", "eth0"},
               {"ha_if0", "eth0"},
               {"ha_if_enabled0", "true"},
               {"ha_if1", "eth1"},
               {"ha_if_enabled1", "true"}});
  const std::string result = InNetns({{"link", "add", "eth0", "type", "veth", "peer", "name", "p0"},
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
