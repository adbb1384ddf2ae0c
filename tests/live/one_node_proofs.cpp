// SPDX-License-Identifier: LGPL-2.1-or-later
// The library steering a running one-node cluster: the bootstrap configuration, the start-up
// wait, node status and role, standby and online, a location constraint, the service-IP
// management switch, the clean-up of crm's leftovers and the reset, all through the exported
// calls, with real tools and real waiting. What the library did is judged with the real
// tools' own view of the node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {
namespace {

using ::testing::AnyOfArray;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The bootstrap configuration's resources as "crm_resource --list-raw" names them.
const std::vector<std::string> kListedResources = {"DUMMY_START",
                                                   "DUMMY_END",
                                                   "SERV",
                                                   "FS",
                                                   "IP",
                                                   "CONF_SYNC_:0",
                                                   "CONF_SYNC_:1",
                                                   "CHECKPOINT_LAST_:0",
                                                   "CHECKPOINT_LAST_:1",
                                                   "INFO_SET_:0",
                                                   "INFO_SET_:1",
                                                   "DRBD_:0",
                                                   "DRBD_:1",
                                                   "PING_SERVER_:0"};

class OneNodeTest : public LiveNodeTest {
 protected:
  OneNodeTest() : LiveNodeTest({"nodeA", KOVAHA_LIVE_NODE_DIR}, {"", ""}) {}

  // What crm_mon reports of a resource's management: "true", "false" or "" when not listed.
  static std::string ManagedFlag(const std::string &resource) {
    return CrmMonAttribute("<resource id=\"" + resource + "\"", "managed").value_or("");
  }
};

TEST_F(OneNodeTest, BootstrapConfigurationStartsTheWholeChain) {
  StartFromEmptyConfiguration();
  if (HasFatalFailure()) return;

  ASSERT_EQ(0, HACrmConfInit(FALSE));
  EXPECT_FALSE(Exists(kovaha::kPathCrmConf));
  EXPECT_THAT(ListedResources(), UnorderedElementsAreArray(kListedResources));

  EXPECT_EQ(1, HAWaitCrmDone());
  for (const auto *group : {&kChainPrimitives, &kReplicatedSets}) {
    for (const std::string &resource : *group) EXPECT_TRUE(RunsOn(resource, Self())) << resource;
  }
  EXPECT_EQ("resource DRBD is running on: nodeA Promoted\n", Locate("DRBD", Self()));

  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
  EXPECT_EQ(HA_STATUS_SINGLE_NODE, HAStatusGet());
  // The node is found by its name although the live CIB gives it a numeric id.
  EXPECT_EQ(1, HACrmIsNodeExist(NODE_TYPE_LOCAL));
  EXPECT_EQ(0, HACrmHasFailedOp(NODE_TYPE_LOCAL));
  EXPECT_THAT(Errors(), Each(AnyOfArray(BootstrapErrors())));
}

TEST_F(OneNodeTest, StandbyEmptiesTheNodeAndOnlineStartsTheChainAgain) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;

  EXPECT_EQ(1, HACrmStandby(NODE_TYPE_LOCAL));
  EXPECT_TRUE(NoneRunsOn(kChainPrimitives, Self()));
  EXPECT_TRUE(NoneRunsOn(kReplicatedSets, Self()));
  EXPECT_EQ("nodeA: ONLINE STANDBY", MonitorLine(Self()));
  EXPECT_EQ(NODE_STATUS_WARNING_ONLINE, HANodeStatusGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_ROLE_UNKNOWN, KOVAHANodeRoleGet());

  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_LOCAL));
  EXPECT_EQ("nodeA: ONLINE", MonitorLine(Self()));
  EXPECT_TRUE(Eventually([this] { return RunsOn("DUMMY_END", Self()); }, 120));
  EXPECT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(OneNodeTest, SbConstraintStopsTheChainUntilItIsLifted) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;

  ASSERT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_TRUE(
      CibHas("//rsc_location[@id='RULE_SB_nodeA' and @node='nodeA' and @rsc='DUMMY_START'"
             " and @score='-INFINITY']"));
  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(1, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  EXPECT_TRUE(Eventually([this] { return NoneRunsOn(kChainPrimitives, Self()); }, 60));
  // The replicated sets keep running there: the node now looks passive.
  EXPECT_EQ(NODE_ROLE_PASSIVE, KOVAHANodeRoleGet());

  ASSERT_EQ(0, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_FALSE(CibHas("//rsc_location[@id='RULE_SB_nodeA']"));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  EXPECT_TRUE(Eventually([this] { return RunsOn("DUMMY_END", Self()); }, 120));
  EXPECT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(OneNodeTest, IpManagementSwitchesOnTheLiveCib) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;
  EXPECT_EQ(0, HACrmIsIPUnmanaged());

  EXPECT_EQ(0, HACrmUnmanageIP());
  EXPECT_EQ(1, HACrmIsIPUnmanaged());
  EXPECT_EQ("false", ManagedFlag("IP"));
  EXPECT_TRUE(RunsOn("IP", Self()));  // taken out of the cluster's hands, not stopped

  EXPECT_EQ(0, HACrmManageIP());
  EXPECT_EQ(0, HACrmIsIPUnmanaged());
  EXPECT_EQ("true", ManagedFlag("IP"));
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(OneNodeTest, CleanStateLeavesNoneOfTheAttributesItDeletes) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;
  // What crm and operators leave behind: a standby and a prefer constraint on the chain's
  // first resource (for a node that is not there, so the chain keeps running), target roles
  // on the four replicated sets and DRBD taken out of management.
  for (const char *id : {"cli-standby-DUMMY_START", "cli-prefer-DUMMY_START"}) {
    ASSERT_EQ(0, RunCommand({kRealCibadmin, "--create", "--scope", "constraints", "--xml-text",
                             std::string("<rsc_location id=\"") + id +
                                 "\" rsc=\"DUMMY_START\" node=\"nodeZ\" score=\"-INFINITY\"/>"})
                     .exit_code);
  }
  for (const std::string &set : kReplicatedSets) {
    ASSERT_EQ(0, RunCommand({kRealCrmResource, "--resource", set, "--set-parameter", "target-role", "--meta",
                             "--parameter-value", "Started"})
                     .exit_code);
  }
  ASSERT_EQ(0, RunCommand({kRealCrmResource, "--resource", "DRBD", "--set-parameter", "is-managed", "--meta",
                           "--parameter-value", "false"})
                   .exit_code);
  ASSERT_TRUE(CibHas("//nvpair[@id='DRBD-meta_attributes-target-role']"));

  EXPECT_EQ(0, HACrmCleanState());
  EXPECT_FALSE(CibHas("//rsc_location[@id='cli-standby-DUMMY_START']"));
  EXPECT_FALSE(CibHas("//rsc_location[@id='cli-prefer-DUMMY_START']"));
  EXPECT_FALSE(CibHas("//nvpair[@name='target-role']"));
  EXPECT_FALSE(CibHas("//nvpair[@id='DRBD-meta_attributes-is-managed']"));
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(OneNodeTest, ResetEmptiesTheConfigurationOfAStoppedChain) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;
  // crmsh erases nothing while a resource runs ("CIB erase aborted"): stop everything first,
  // as the full reset does.
  ASSERT_EQ(1, HACrmStandby(NODE_TYPE_LOCAL));
  ASSERT_TRUE(Eventually([this] { return ResourcesRunningOn(Self()) == 0; }, 60));
  ClearLogs();

  EXPECT_EQ(0, HACrmConfReset(FALSE));
  EXPECT_FALSE(CibHas("//configuration/resources/*"));
  EXPECT_FALSE(CibHas("//configuration/constraints/*"));
  EXPECT_THAT(Errors(), Each(kResetCountTimeout));
}

}  // namespace
}  // namespace kovaha::test
