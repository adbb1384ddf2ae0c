// SPDX-License-Identifier: LGPL-2.1-or-later
// Values that could not be read back as stored are refused by the library itself, before
// the platform is called: the appliance's platform promises nothing about a line break,
// and with one a value would start a key of its own in ha.conf.
//
// This executable defines the platform's two key/value writers (symbol interposition: the
// library's calls land here), as a platform that would store anything: each records what
// it was asked and answers success. What reaches them is what the library let through.
#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

namespace {

std::vector<std::string> platformWrites;  // "file key=value", one per pair asked to store

}  // namespace

extern "C" int KVLIBFileSetKeyValue(const char *file, const char *key, const char *value, const char *) {
  platformWrites.push_back(std::string(file) + " " + key + "=" + value);
  return 1;
}

extern "C" int KVLIBFileSetKeys(const char *file, PKVSZHASH hash, int, const char *) {
  PKVSZLIST keys = KVLIBSzListAlloc(1024);
  const int count = KVLIBSzHashEnumKey(hash, &keys);
  for (int i = 0; i < count; ++i) {
    const char *key = KVLIBSzListGet(keys, i);
    platformWrites.push_back(std::string(file) + " " + key + "=" + KVLIBSzHashGetValue(hash, key));
  }
  KVLIBSzListFree(keys);
  return count;
}

namespace kovaha::test {
namespace {

class ValueRefusalTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    platformWrites.clear();
  }
  // The writer failed as for a bad parameter and the platform was never asked.
  void ExpectRefused(int result) {
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
    EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
    EXPECT_TRUE(platformWrites.empty());
    ClearLogs();
    platformWrites.clear();
  }
};

const std::vector<std::string> kUnstorable = {"x\nhost0=\"evil\"", "x\rhost0=evil", "\n", std::string(1024, 'v')};

TEST_F(ValueRefusalTest, SetConfRefusesLineBreaksAndValuesNoReadReturns) {
  for (const std::string &value : kUnstorable) ExpectRefused(KOVAHASetConf(HA_CONF_HOSTNAME, 0, value.c_str()));

  // The double stores what the library lets through: the longest readable value included.
  const std::string longest(1023, 'v');
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_HOSTNAME, 0, longest.c_str()));
  EXPECT_EQ(2u, platformWrites.size());  // ha.conf and the cache
}

TEST_F(ValueRefusalTest, SetHAHostnameRefusesLineBreaks) {
  for (const std::string &value : kUnstorable) ExpectRefused(KOVAHASetHAHostname(value.c_str()));
}

// Only what is written is refused: an enabled interface writes all three strings,
// disabling one writes only its enabled key, whatever the other strings hold.
TEST_F(ValueRefusalTest, SetIFConfInfoRefusesLineBreaksInTheValuesItWrites) {
  EnableHa();
  for (const std::string &bad : kUnstorable) {
    ExpectRefused(KOVAHASetIFConfInfo(("eth0" + bad).c_str(), "10.0.0.1", "255.255.255.0", 1));
    ExpectRefused(KOVAHASetIFConfInfo("eth0", bad.c_str(), "255.255.255.0", 1));
    ExpectRefused(KOVAHASetIFConfInfo("eth0", "10.0.0.1", bad.c_str(), 1));
  }
  EXPECT_TRUE(ToolCalls().empty());  // nothing restarted either

  // The restart of the service address goes through the resource manager and the agent.
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin);
  InstallFakeTool(kPathIpAgent);
  const std::string conf = Path(kPathHaConf);
  const std::string cache = Path(kPathHaConfCache);
  for (const std::string &bad : kUnstorable) {
    for (int enabled : {0, 2}) {
      SCOPED_TRACE(std::to_string(enabled) + " " + bad);
      platformWrites.clear();
      ClearToolCalls();
      EXPECT_EQ(0, KOVAHASetIFConfInfo(("eth0" + bad).c_str(), bad.c_str(), bad.c_str(), enabled));
      EXPECT_EQ((std::vector<std::string>{conf + " ha_if_enabled0=false", cache + " ha_if_enabled0=false"}),
                platformWrites);
      EXPECT_EQ(2u, ToolCalls(kPathIpAgent).size()) << "stopped and started";
      EXPECT_TRUE(NotLogged(strerror(EINVAL)));
    }
  }
}

TEST_F(ValueRefusalTest, ConfStructSetRefusesALineBreakInAnyField) {
  HA_CONF_STRUCT conf;
  memset(&conf, 0, sizeof conf);
  strcpy(conf.ha_ip[11], "1.2.3.4\r");
  ExpectRefused(HAConfStructSet(&conf));
  strcpy(conf.ha_ip[11], "1.2.3.4");
  strcpy(conf.host1, "nodeB\nhost0=\"evil\"");
  ExpectRefused(HAConfStructSet(&conf));

  strcpy(conf.host1, "nodeB");
  EXPECT_EQ(0, HAConfStructSet(&conf));
  EXPECT_EQ(156u, platformWrites.size());  // every key but the corosync key
}

}  // namespace
}  // namespace kovaha::test
