// SPDX-License-Identifier: LGPL-2.1-or-later
// The library steering a running two-node cluster, nodeA and nodeB, each in namespaces of
// its own and joined by a veth pair: the chain on one node with the other standing by, a
// standby that moves the chain across, the roles as each side sees them, and a location
// constraint that keeps the chain off a node. The library runs on nodeA (host0); the real
// tools' own view judges what it did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {
namespace {

using ::testing::AnyOfArray;
using ::testing::Each;
using ::testing::IsEmpty;

class PairTest : public LiveNodeTest {
 protected:
  PairTest() : LiveNodeTest({"nodeA", KOVAHA_LIVE_PAIR_DIR "/nodeA"}, {"nodeB", KOVAHA_LIVE_PAIR_DIR "/nodeB"}) {}

  // The peer's own answers, asked on the peer: its role, then the role it gives this node.
  std::vector<int> RolesAsPeerSeesThem() {
    const int both = AsPeer([] { return KOVAHANodeRoleGet() * 16 + HANodeRoleTypeGet(NODE_TYPE_REMOTE); });
    return {both / 16, both % 16};
  }
};

TEST_F(PairTest, BootstrapStartsTheChainOnOneNodeWithTheOtherStandingBy) {
  StartFromEmptyConfiguration();
  if (HasFatalFailure()) return;

  ASSERT_EQ(0, HACrmConfInit(FALSE));
  EXPECT_EQ(1, HAWaitCrmDone());
  EXPECT_TRUE(Eventually(
      [] {
        const int local = HANodeRoleTypeGet(NODE_TYPE_LOCAL);
        const int remote = HANodeRoleTypeGet(NODE_TYPE_REMOTE);
        return (local == NODE_ROLE_ACTIVE && remote == NODE_ROLE_PASSIVE) ||
               (local == NODE_ROLE_PASSIVE && remote == NODE_ROLE_ACTIVE);
      },
      120));
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(HA_STATUS_NORMAL, HAStatusGet());
  EXPECT_THAT(Errors(), Each(AnyOfArray(BootstrapErrors())));
}

TEST_F(PairTest, StandbyOfTheActiveNodeMovesTheChainAcross) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;
  EXPECT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
  EXPECT_EQ(NODE_ROLE_PASSIVE, HANodeRoleTypeGet(NODE_TYPE_REMOTE));

  EXPECT_EQ(1, HACrmStandby(NODE_TYPE_LOCAL));
  EXPECT_TRUE(Eventually([this] { return RunsOn("DUMMY_END", Peer()); }, 120));
  EXPECT_EQ("resource DRBD is running on: nodeB Promoted\n", Locate("DRBD", ""));
  EXPECT_TRUE(NoneRunsOn(kChainPrimitives, Self()));
  EXPECT_EQ(NODE_ROLE_ACTIVE, HANodeRoleTypeGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(NODE_STATUS_WARNING_ONLINE, HANodeStatusGet(NODE_TYPE_LOCAL));

  // Back online, this node stands by: the chain stays where it runs.
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_LOCAL));
  EXPECT_TRUE(Eventually([] { return HANodeRoleTypeGet(NODE_TYPE_LOCAL) == NODE_ROLE_PASSIVE; }, 120));
  EXPECT_EQ(NODE_ROLE_ACTIVE, HANodeRoleTypeGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(std::vector<int>({NODE_ROLE_ACTIVE, NODE_ROLE_PASSIVE}), RolesAsPeerSeesThem());
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(PairTest, LocationConstraintKeepsTheChainOffANode) {
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;

  ASSERT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  EXPECT_TRUE(Eventually([this] { return RunsOn("DUMMY_END", Peer()); }, 120));
  EXPECT_TRUE(NoneRunsOn(kChainPrimitives, Self()));
  EXPECT_EQ(NODE_ROLE_PASSIVE, KOVAHANodeRoleGet());
  EXPECT_EQ(NODE_ROLE_ACTIVE, HANodeRoleTypeGet(NODE_TYPE_REMOTE));

  EXPECT_EQ(0, HACrmRemoveConstraint(NODE_TYPE_LOCAL));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_LOCAL));
  EXPECT_FALSE(CibHas("//rsc_location[starts-with(@id,'RULE_')]"));
  EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
