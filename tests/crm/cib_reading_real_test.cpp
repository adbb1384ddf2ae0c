// SPDX-License-Identifier: LGPL-2.1-or-later
// The CIB predicates, the service-IP switch, the admin epoch and the two resource readers
// against the real Pacemaker tools on a per-test file CIB.
#include <unistd.h>

#include <set>
#include <string>

#include "crm/crm_internal.h"
#include "crm/real_cib.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::IsEmpty;

class CibReadingRealTest : public RealCibTest<SandboxTest> {
 protected:
  void SetUp() override {
    RealCibTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    MarkClusterStackRunning();
  }
};

TEST_F(CibReadingRealTest, ThePredicatesFollowTheChangesOfTheRealTools) {
  CibCreate("resources", Primitive("IP"));
  CibCreate("resources", Promotable("DRBD"));

  // A resource without an is-managed entry counts as managed. An entry with the value "true" gives
  // the same answer further down, as only "false" is matched.
  EXPECT_EQ(1, CrmIsResourceManaged("IP"));
  SetMeta("IP", "is-managed", "false");
  EXPECT_EQ(0, CrmIsResourceManaged("IP"));
  SetMeta("IP", "is-managed", "true");
  EXPECT_EQ(1, CrmIsResourceManaged("IP"));

  EXPECT_EQ(0, CrmHasTargetRole("DRBD"));
  SetMeta("DRBD", "target-role", "Stopped");
  EXPECT_EQ(1, CrmHasTargetRole("DRBD"));
  // The clean-up command of the set, through the runner, until the CIB shows it gone.
  const CrmArgv deleteTargetRole = {kPathCrmResource,     "--resource",  "DRBD",
                                    "--delete-parameter", "target-role", "--meta"};
  // The 0 is the answer awaited from CrmHasTargetRole, which it gives once the entry is gone. The
  // result 1 goes with that state being reached, as the next check confirms.
  EXPECT_EQ(1, CrmExecAndWait("DRBD", CrmHasTargetRole, 0, deleteTargetRole));
  EXPECT_EQ(0, CrmHasTargetRole("DRBD"));

  EXPECT_EQ(0, CrmHasLocation("RULE_MEMSIZE"));
  CibCreate("constraints", "<rsc_location id=\"RULE_MEMSIZE\" node=\"nodeB\" rsc=\"IP\" score=\"-INFINITY\"/>");
  EXPECT_EQ(1, CrmHasLocation("RULE_MEMSIZE"));
  // Ids are compared whole: the existing RULE_MEMSIZE does not satisfy a query for a longer name
  // that starts with it.
  EXPECT_EQ(0, CrmHasLocation("RULE_MEMSIZE2"));
  ASSERT_EQ(0, RunCommand({kRealCibadmin, "--delete", "--xpath", "//rsc_location[@id='RULE_MEMSIZE']"}).exit_code);
  EXPECT_EQ(0, CrmHasLocation("RULE_MEMSIZE"));

  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(CibReadingRealTest, UnmanageAndManageIpRoundTripThroughCrmResource) {
  CibCreate("resources", Primitive("IP"));
  EXPECT_EQ(0, HACrmIsIPUnmanaged());

  EXPECT_EQ(0, HACrmUnmanageIP());
  EXPECT_EQ(1, HACrmIsIPUnmanaged());
  EXPECT_TRUE(CibMatches("//primitive[@id='IP']//nvpair[@id='IP-meta_attributes-is-managed' and @value='false']"));

  // Managing the IP again sets the entry to "true" instead of deleting it, so the CIB is expected
  // to keep an is-managed entry afterwards.
  EXPECT_EQ(0, HACrmManageIP());
  EXPECT_EQ(0, HACrmIsIPUnmanaged());
  EXPECT_TRUE(CibMatches("//primitive[@id='IP']//nvpair[@id='IP-meta_attributes-is-managed' and @value='true']"));

  EXPECT_THAT(Sleeps(), IsEmpty()) << "each change confirmed at the first test";
  EXPECT_TRUE(NotLogged("check IP timeout"));
}

TEST_F(CibReadingRealTest, IncreaseAdminEpochRaisesItByOne) {
  // The later values only prove steps of one if the count starts at 0, so this is asserted first.
  ASSERT_TRUE(CibMatches("/cib[@admin_epoch='0']"));
  EXPECT_EQ(0, HACrmIncreaseAdminEpoch());
  EXPECT_TRUE(CibMatches("/cib[@admin_epoch='1']"));
  EXPECT_EQ(0, HACrmIncreaseAdminEpoch());
  EXPECT_TRUE(CibMatches("/cib[@admin_epoch='2']"));
}

// A lrm history entry: the resource's last operation on a node, succeeded.
std::string LastOp(const std::string &rsc, const std::string &agent, const std::string &provider,
                   const std::string &node, const std::string &op) {
  // For DUMMY_END and "start" this gives the id DUMMY_END_last_0 and the operation key
  // DUMMY_END_start_0. The leading 0:0 of transition-magic repeats op-status and rc-code and has
  // to agree with them.
  return "<lrm_resource id=\"" + rsc + "\" type=\"" + agent + "\" class=\"ocf\" provider=\"" + provider +
         "\"><lrm_rsc_op id=\"" + rsc + "_last_0\" operation_key=\"" + rsc + "_" + op + "_0\" operation=\"" + op +
         "\" crm-debug-origin=\"test\" crm_feature_set=\"3.0.0\" "
         "transition-key=\"1:1:0:00000000-0000-0000-0000-000000000000\" "
         "transition-magic=\"0:0;1:1:0:00000000-0000-0000-0000-000000000000\" call-id=\"1\" rc-code=\"0\" "
         "op-status=\"0\" interval=\"0\" last-rc-change=\"1\" exec-time=\"1\" queue-time=\"0\" on_node=\"" +
         node + "\"/></lrm_resource>";
}

// The four membership attributes describe a node that is online and has joined, so that the tools
// take its history as current. The id must be the one the node has in the nodes section, such as 1
// for nodeA.
std::string NodeState(const std::string &id, const std::string &node, const std::string &history) {
  return "<node_state id=\"" + id + "\" uname=\"" + node +
         "\" in_ccm=\"true\" crmd=\"online\" join=\"member\" expected=\"member\"><lrm id=\"" + id +
         "\"><lrm_resources>" + history + "</lrm_resources></lrm></node_state>";
}

// DUMMY_END runs on nodeA, SERV nowhere, the promotable DRBD on both (promoted on nodeA).
TEST_F(CibReadingRealTest, TheReadersParseTheRealLocateAndListOutput) {
  CibCreate("nodes", "<node id=\"1\" uname=\"nodeA\"/>");
  CibCreate("nodes", "<node id=\"2\" uname=\"nodeB\"/>");
  CibCreate("resources", Primitive("DUMMY_END"));
  CibCreate("resources", Primitive("SERV"));
  CibCreate("resources", Promotable("DRBD"));
  // The history names the primitive DRBD_, not the set DRBD around it. SERV gets no entry on
  // either node, which is what makes it "not running".
  CibCreate("status", NodeState("1", "nodeA",
                                LastOp("DUMMY_END", "Dummy", "heartbeat", "nodeA", "start") +
                                    LastOp("DRBD_", "Stateful", "pacemaker", "nodeA", "promote")));
  CibCreate("status", NodeState("2", "nodeB", LastOp("DRBD_", "Stateful", "pacemaker", "nodeB", "start")));

  std::set<std::string> nodes;
  EXPECT_EQ(1, CrmGetResourceLocations("DUMMY_END", &nodes));
  EXPECT_EQ(std::set<std::string>({"nodeA"}), nodes);
  EXPECT_EQ(2, CrmGetResourceLocations("DRBD", &nodes));
  EXPECT_EQ(std::set<std::string>({"nodeA", "nodeB"}), nodes);
  // The set still holds both nodes from the query before. That it is empty afterwards shows that
  // the reader replaces the old contents even when it finds nothing.
  EXPECT_EQ(0, CrmGetResourceLocations("SERV", &nodes)) << "\"is NOT running\", exit status 0";
  EXPECT_THAT(nodes, IsEmpty());

  EXPECT_EQ(1, HACrmIsResourceRunningAt("nodeA", "DUMMY_END"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeB", "DUMMY_END"));
  EXPECT_EQ(1, HACrmIsResourceRunningAt("nodeB", "DRBD"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt(nullptr, "SERV"));

  std::set<std::string> resources;
  // The tool lists four entries: DUMMY_END, SERV and two instances of DRBD_. Without the instance
  // suffix three names remain.
  EXPECT_EQ(3, CrmGetResourceList(&resources));
  EXPECT_EQ(std::set<std::string>({"DUMMY_END", "SERV", "DRBD_"}), resources) << "DRBD_:0 and DRBD_:1 count once";
  EXPECT_EQ(1, HACrmIsResourceConfigured("DRBD_"));
  // The list holds primitives, so the name of the set is not found here, although the location
  // queries above accept it.
  EXPECT_EQ(0, HACrmIsResourceConfigured("DRBD"));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
