// SPDX-License-Identifier: LGPL-2.1-or-later
// Constraints, the CIB clean-up and the bootstrap configuration against the real Pacemaker
// tools and the real cluster shell on a per-test file CIB.
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crm/placement_fixture.h"
#include "crm/real_cib.h"
#include "facts/crm_resource_chain.h"
#include "fixtures/ocf/stub_agents.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class PlacementRealTest : public RealCibTest<PlacementTest> {
 protected:
  void SetUp() override {
    RealCibTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The cluster shell keeps its history and cache under HOME and writes a log of its
    // own: keep them all in the sandbox.
    MakeDir("/root");
    InstallFakeTool(kPathCrm).Reset().RunProgram(
        RealCrmLoggingAside(),
        {"CIB_file=" + CibPath(), "HOME=" + Path("/root"), "KOVAHA_CRMSH_LOG=" + Path("/crmsh.log")});
  }

  // The resources the real crm_resource lists, instance suffixes cut off.
  std::set<std::string> ListedResources() {
    std::set<std::string> names;
    std::istringstream out(RunCommand({kRealCrmResource, "--list-raw"}).output);
    for (std::string line; std::getline(out, line);)
      if (!line.empty()) names.insert(line.substr(0, line.rfind(':')));
    return names;
  }
};

TEST_F(PlacementRealTest, ConstraintsAreSetFoundAndLiftedInTheCib) {
  CibCreate("resources", Primitive("DUMMY_START"));
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");  // a pair, so the remote node is asked about

  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_MEMSIZE));
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_TRUE(
      CibMatches("//constraints/rsc_location[@id='RULE_SB_nodeB' and @node='nodeB' and @rsc='DUMMY_START' "
                 "and @score='-INFINITY']"));
  EXPECT_TRUE(CibMatches("//rsc_location[@id='RULE_MEMSIZE' and @node='nodeA']"));

  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_MEMSIZE));
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_MEMSIZE)) << "that one bars nodeA";
  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(1, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  EXPECT_EQ(1, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));

  EXPECT_EQ(0, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  EXPECT_EQ(1, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  // Lifting selects by id alone: the remote node's removal takes RULE_MEMSIZE off nodeA too.
  EXPECT_EQ(0, HACrmRemoveConstraint(NODE_TYPE_REMOTE));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  EXPECT_FALSE(CibMatches("//rsc_location"));

  EXPECT_THAT(Sleeps(), IsEmpty()) << "every change confirmed at the first test";
  EXPECT_THAT(CrmMessages(), Not(testing::Contains(HasSubstr("timeout"))));
}

TEST_F(PlacementRealTest, CleanStateLeavesNoCliConstraintTargetRoleOrIsManaged) {
  // As the bootstrap configuration has it; the shell refuses to change a CIB that fails
  // its check, and one without fencing devices does unless fencing is off.
  CibCreate("crm_config",
            "<cluster_property_set id=\"cib-bootstrap-options\"><nvpair id=\"cib-bootstrap-options-"
            "stonith-enabled\" name=\"stonith-enabled\" value=\"false\"/></cluster_property_set>");
  CibCreate("resources", Primitive("DUMMY_START"));
  for (const char *set : {"INFO_SET", "CONF_SYNC", "CHECKPOINT_LAST", "DRBD"}) {
    CibCreate("resources", Promotable(set));
    SetMeta(set, "target-role", "Stopped");
  }
  SetMeta("DRBD", "is-managed", "false");
  CibCreate("constraints",
            "<rsc_location id=\"cli-standby-DUMMY_START\" node=\"nodeA\" rsc=\"DUMMY_START\" "
            "score=\"-INFINITY\"/>");
  CibCreate("constraints",
            "<rsc_location id=\"cli-prefer-DUMMY_START\" node=\"nodeB\" rsc=\"DUMMY_START\" "
            "score=\"INFINITY\"/>");
  ASSERT_TRUE(CibMatches("//nvpair[@id='DRBD-meta_attributes-is-managed']"));
  ASSERT_TRUE(CibMatches("//nvpair[@id='CHECKPOINT_LAST-meta_attributes-target-role']"));

  EXPECT_EQ(0, HACrmCleanState());
  EXPECT_FALSE(CibMatches("//rsc_location"));
  EXPECT_FALSE(CibMatches("//nvpair[@name='target-role']"));
  EXPECT_FALSE(CibMatches("//nvpair[@name='is-managed']"));
  EXPECT_TRUE(CibMatches("//nvpair[@id='DRBD-meta_attributes-promotable']")) << "nothing else touched";
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// A CIB as a pair set up on an older release carries it: a multi-state set ("master") and
// its role words, which a newer shell no longer commits. The cli constraints go all the same.
constexpr char kCarriedOverCib[] = R"cib(<cib validate-with="pacemaker-3.9" epoch="2" num_updates="0" admin_epoch="0">
  <configuration>
    <crm_config>
      <cluster_property_set id="cib-bootstrap-options">
        <nvpair name="stonith-enabled" value="false" id="cib-bootstrap-options-stonith-enabled"/>
      </cluster_property_set>
    </crm_config>
    <nodes/>
    <resources>
      <primitive id="DUMMY_START" class="ocf" provider="pacemaker" type="Dummy"/>
      <master id="DRBD">
        <meta_attributes id="DRBD-meta_attributes">
          <nvpair name="master-max" value="1" id="DRBD-meta_attributes-master-max"/>
          <nvpair name="master-node-max" value="1" id="DRBD-meta_attributes-master-node-max"/>
        </meta_attributes>
        <primitive id="DRBD_" class="ocf" provider="pacemaker" type="Stateful">
          <operations>
            <op name="monitor" role="Master" interval="29s" id="DRBD_-monitor-29s"/>
            <op name="monitor" role="Slave" interval="31s" id="DRBD_-monitor-31s"/>
          </operations>
        </primitive>
      </master>
    </resources>
    <constraints>
      <rsc_location id="cli-standby-DUMMY_START" rsc="DUMMY_START" score="-INFINITY" node="nodeA"/>
      <rsc_location id="cli-prefer-DUMMY_START" rsc="DUMMY_START" score="INFINITY" node="nodeB"/>
      <rsc_colocation id="C" score="INFINITY" rsc="DUMMY_START" with-rsc="DRBD" with-rsc-role="Master"/>
    </constraints>
  </configuration>
  <status/>
</cib>
)cib";

TEST_F(PlacementRealTest, CleanStateLiftsTheCliConstraintsOfACarriedOverCib) {
  std::ofstream(CibPath()) << kCarriedOverCib;
  ASSERT_TRUE(CibMatches("//master[@id='DRBD']"));
  ASSERT_TRUE(CibMatches("//rsc_location[@id='cli-standby-DUMMY_START']"));
  EXPECT_EQ(0, HACrmCleanState());
  EXPECT_FALSE(CibMatches("//rsc_location"));
  EXPECT_TRUE(CibMatches("//master[@id='DRBD']")) << "nothing else touched";
  EXPECT_THAT(CrmMessages(), Not(testing::Contains(HasSubstr("timeout"))));
}

TEST_F(PlacementRealTest, ConfInitLoadsTheTenResourcesThroughTheClusterShell) {
  OcfStubAgents agents;  // the shell applies the file only when every agent answers meta-data
  if (!agents.error().empty()) {
    if (InCi() && geteuid() == 0) FAIL() << agents.error();  // as another user it is a skip
    GTEST_SKIP() << agents.error();
  }
  EXPECT_EQ(0, HACrmConfInit(FALSE));
  EXPECT_EQ(std::set<std::string>(std::begin(kCrmBootstrapPrimitives), std::end(kCrmBootstrapPrimitives)),
            ListedResources());
  EXPECT_TRUE(CibMatches("//rsc_colocation[@id='COLOCATION' and @score='INFINITY']"));
  EXPECT_TRUE(CibMatches("//rsc_order[@id='ORDER' and @kind='Mandatory']"));
  EXPECT_TRUE(CibMatches("//cluster_property_set/nvpair[@name='stonith-enabled' and @value='false']"));
  EXPECT_TRUE(CibMatches("//rsc_defaults//nvpair[@name='resource-stickiness' and @value='100']"));
  EXPECT_TRUE(
      CibMatches("//primitive[@id='FS']//nvpair[@name='initscript' and "
                 "@value='/usr/kova/kovaha/etc.defaults/rc.volume']"));
  EXPECT_FALSE(Exists(kPathCrmConf));
  const Argv apply = {"/usr/bin/crm", "-f", Path(kPathCrmConf)};
  if (RunCommand({kRealCrm, "--version"}).output.rfind("crm 4.", 0) == 0) {
    // Applied at the first try, with the shell's exit status 0.
    EXPECT_EQ(Runs({kPathCrm}), (std::vector<Argv>{{"/usr/bin/crm", "configure", "erase"}, apply}));
    EXPECT_THAT(CrmMessages(), Not(testing::Contains(HasSubstr("init default conf"))));
  } else {
    // A shell without "ms" refuses the first file and takes the promotable clones.
    EXPECT_EQ(Runs({kPathCrm}),
              (std::vector<Argv>{{"/usr/bin/crm", "configure", "erase"}, apply, {"/usr/bin/crm", "--version"}, apply}));
    EXPECT_TRUE(CibMatches("//clone[@id='DRBD']/meta_attributes/nvpair[@name='promotable' and @value='true']"));
  }
}

}  // namespace
}  // namespace kovaha::test
