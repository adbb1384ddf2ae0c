// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the configuration's calls, whichever of their allocations fails
// (alloc_failure_calls_conf.c).
#include "contract/alloc_failure_sandbox.h"
#include "kovaha_conf.h"

namespace kovaha::test {
namespace {

class AllocFailureConfTest : public AllocFailureTest {
 protected:
  // Every key of the record in ha.conf, so that the whole-record read finds each (a
  // missing one is a log line, and hundreds of them at every repetition of the call take
  // half a minute), and the values that the calls read besides the running pair's own, so
  // that every read is answered by the configuration and goes its whole way.
  void HoldEveryValueTheCallsRead() {
    HA_CONF_STRUCT record{};
    ASSERT_EQ(0, HAConfStructGet(&record));
    ASSERT_EQ(0, HAConfStructSet(&record));
    const struct {
      HA_CONF_TYPE type;
      int idx;
      const char *value;
    } kValues[] = {
        {HA_CONF_DRBD_IF, 0, "eth0"},
        {HA_CONF_HOSTNAME, 0, "storage-pair-of-nodeA-and-nodeB"},
        {HA_CONF_MAC, 0, "00:11:22:33:44:55"},
        {HA_CONF_SN, 0, "serial-number-of-the-storage-pair"},
        {HA_CONF_MODEL, 0, "model-of-the-pair"},
        // The main interface's slot, as KOVAHAGetRelatedIFInfo checks it.
        {HA_CONF_IF, 1, "eth1"},
        {HA_CONF_IF_ENABLED, 1, "true"},
    };
    for (const auto &v : kValues) ASSERT_EQ(0, KOVAHASetConf(v.type, v.idx, v.value)) << v.type;
  }
};

TEST_F(AllocFailureConfTest, NoConfCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  HoldEveryValueTheCallsRead();
  ExpectNoCallAborts("conf", {},
                     {"KOVAHAGetConf",
                      "KOVAHAGetHostDirection",
                      "HAConfStructGet",
                      "HAGetHeartbeatIF",
                      "KOVAHAGetHeartbeatIF",
                      "KOVAHAGetHAHostname",
                      "KOVAHAGetOriginalHostname",
                      "KOVAHAGetIFMain",
                      "KOVAHAGetConfByIF",
                      "KOVAHAGetIFConfInfo",
                      "KOVAHAGetMac",
                      "KOVAHAGetRelatedIFInfo",
                      "KOVAHAGetSN",
                      "KOVAHAGetModel",
                      "KOVAHASetConf",
                      "KOVAHASetHAHostname",
                      "KOVAHASetIFConfInfo",
                      "KOVAHACleanConfRemote",
                      "HAConfStructSet",
                      "KOVAHAResetConf"});
}

}  // namespace
}  // namespace kovaha::test
