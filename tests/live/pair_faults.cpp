// SPDX-License-Identifier: LGPL-2.1-or-later
// Faults on the live pair: the library's answers while a node's daemons die, Pacemaker
// stops, the link splits and a standby finds no peer to take the chain (FaultsTest runs
// each and holds it to the cluster's own timings).
//
// Stonith is disabled on this cluster (the bootstrap configuration's setting), so a node
// lost to its peer is taken as cleanly down and the peer takes the chain over at once. A
// real appliance needs fencing for that: without it a node that is only cut off keeps
// running the chain too, which the link scenario shows.
#include <gtest/gtest.h>

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "live/fault_probe.h"
#include "live/fault_scenario.h"

namespace kovaha::test {
namespace {

// A standby tests the node at most this many times, sending the standby command before
// each test but the last (its documented bound).
constexpr int kStandbyTests = 602;

bool PeerOffline(const Sample &s, const std::string &peer) { return s.truth.WordsOf(peer) == "offline"; }

TEST_F(FaultsTest, PassiveCorosyncKilledThenRestarted) {
  const Outcome out = Run({"1. passive's Corosync killed, restarted with its Pacemaker",
                           [] {
                             Script({"kill-corosync", kNodeB.dir});
                           },
                           [](const Sample &a, const Sample &b) { return PeerOffline(a, kHost1) && !b.truth.stack_up; },
                           [this] { Revive(kNodeB); }, &kNodeA});
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.a_fault.answer.remote_status);
  EXPECT_EQ(HA_STATUS_WARNING, out.a_fault.answer.cluster_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_fault.answer.local_role);
  EXPECT_EQ(NODE_STATUS_STANDALONE, out.b_fault.answer.local_status);
  EXPECT_EQ(HA_STATUS_STANDALONE, out.b_fault.answer.cluster_status);

  EXPECT_EQ(HA_STATUS_NORMAL, out.a_healed.answer.cluster_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_healed.answer.local_role);
  EXPECT_EQ(NODE_ROLE_PASSIVE, out.a_healed.answer.remote_role);
  EXPECT_EQ(NODE_ROLE_PASSIVE, out.b_healed.answer.local_role);
}

TEST_F(FaultsTest, ActiveNodeCrashesAndThePeerTakesOver) {
  const Outcome out = Run({"2. active node crashes: its Pacemaker and Corosync killed (takeover)",
                           [] {
                             Script({"crash", kNodeA.dir});
                           },
                           [](const Sample &a, const Sample &b) {
                             return !a.truth.stack_up && PeerOffline(b, kHost0) && b.truth.Runs("DUMMY_END", kHost1);
                           },
                           [this] { Revive(kNodeA); }, &kNodeB});
  EXPECT_EQ(NODE_STATUS_STANDALONE, out.a_fault.answer.local_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.b_fault.answer.local_role);
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.b_fault.answer.remote_status);
  EXPECT_EQ(HA_STATUS_WARNING, out.b_fault.answer.cluster_status);

  EXPECT_EQ(NODE_ROLE_PASSIVE, out.a_healed.answer.local_role);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_healed.answer.remote_role);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.b_healed.answer.local_role);
  EXPECT_EQ(HA_STATUS_NORMAL, out.b_healed.answer.cluster_status);
}

TEST_F(FaultsTest, PacemakerStoppedWhileCorosyncRuns) {
  const Outcome out = Run({"3. passive's Pacemaker stopped, its Corosync running",
                           [] {
                             Script({"stop-pacemaker", kNodeB.dir});
                           },
                           [](const Sample &a, const Sample &b) { return PeerOffline(a, kHost1) && !b.truth.stack_up; },
                           [this] { Revive(kNodeB); }});
  // The stack half up counts as not running: standalone, and no call waits on it.
  EXPECT_EQ(NODE_STATUS_STANDALONE, out.b_fault.answer.local_status);
  EXPECT_EQ(NODE_STATUS_NONE, out.b_fault.answer.remote_status);
  EXPECT_EQ(HA_STATUS_STANDALONE, out.b_fault.answer.cluster_status);
  EXPECT_EQ(NODE_ROLE_UNKNOWN, out.b_fault.answer.local_role);
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.a_fault.answer.remote_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_fault.answer.local_role);

  EXPECT_EQ(NODE_ROLE_PASSIVE, out.b_healed.answer.local_role);
  EXPECT_EQ(HA_STATUS_NORMAL, out.a_healed.answer.cluster_status);
}

TEST_F(FaultsTest, LinkCutThenRestored) {
  const Outcome out =
      Run({"4. link cut (veth down on nodeA), restored",
           [] {
             Script({"link", kNodeA.dir, "down"});
           },
           [](const Sample &a, const Sample &b) { return PeerOffline(a, kHost1) && PeerOffline(b, kHost0); },
           [] {
             Script({"link", kNodeA.dir, "up"});
           }});
  // Each side alone: its peer offline, the chain where its own Pacemaker put it.
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.a_fault.answer.remote_status);
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.b_fault.answer.remote_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_fault.answer.local_role);
  AddNote("4: during the split nodeB's own role was " + std::string(out.b_fault.answer.local_role == NODE_ROLE_ACTIVE
                                                                        ? "active (both nodes promoted)"
                                                                        : out.b_fault.answer.Text()));
  // One active node after the heal, the same one on both sides.
  const bool a_active = out.a_healed.answer.local_role == NODE_ROLE_ACTIVE;
  EXPECT_EQ(a_active ? NODE_ROLE_PASSIVE : NODE_ROLE_ACTIVE, out.a_healed.answer.remote_role);
  EXPECT_EQ(a_active ? NODE_ROLE_ACTIVE : NODE_ROLE_PASSIVE, out.b_healed.answer.remote_role);
  EXPECT_EQ(a_active ? NODE_ROLE_PASSIVE : NODE_ROLE_ACTIVE, out.b_healed.answer.local_role);
}

TEST_F(FaultsTest, StandbyOfTheActiveNodeWithItsPeerDown) {
  int standby = -1, online = -1;
  double standby_took = 0, online_took = 0;
  size_t standby_commands = 0;
  const std::string marker = std::string(kovaha::kPathStandbyFailedPrefix) + "-" + kHost0;
  const Outcome out = Run({"5. standby of the active node, its peer's Corosync down",
                           [&] {
                             Script({"kill-corosync", kNodeB.dir});
                             EXPECT_TRUE(Eventually([] { return MonitorLine(kHost1) == "nodeB: OFFLINE"; }, 60));
                             ClearToolCalls();
                             const double began = Now();
                             standby = HACrmStandby(NODE_TYPE_LOCAL);
                             standby_took = Now() - began;
                             for (const ToolCall &call : ToolCalls(kovaha::kPathCrm)) {
                               standby_commands += call.argv.size() > 2 && call.argv[2] == "standby";
                             }
                           },
                           [](const Sample &a, const Sample &) { return a.truth.WordsOf(kHost0) == "online standby"; },
                           [&] {
                             const double began = Now();
                             online = HACrmOnline(NODE_TYPE_LOCAL);
                             online_took = Now() - began;
                             Revive(kNodeB);
                           }});
  // With no peer to take it, the standby stops the chain where it runs: the node empties
  // and the call succeeds, the service stopped on both nodes until the node is online again.
  EXPECT_EQ(1, standby);
  EXPECT_LE(standby_commands, static_cast<size_t>(kStandbyTests));
  EXPECT_EQ("", out.a_fault.truth.Active());
  EXPECT_FALSE(out.a_fault.truth.Runs("DUMMY_START", kHost0));
  EXPECT_EQ(NODE_STATUS_WARNING_ONLINE, out.a_fault.answer.local_status);
  EXPECT_EQ(NODE_ROLE_UNKNOWN, out.a_fault.answer.local_role);
  EXPECT_EQ(Exists(marker), standby != 1) << "the failure marker goes with a failed standby only";
  EXPECT_EQ(1, online);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_healed.answer.local_role);
  EXPECT_EQ(NODE_ROLE_PASSIVE, out.b_healed.answer.local_role);
  AddNote("5: HACrmStandby returned " + std::to_string(standby) + " after " + Seconds(standby_took) + " s (" +
          std::to_string(standby_commands) + " standby commands), failure marker " +
          (Exists(marker) ? "left" : "not left") + "; HACrmOnline returned " + std::to_string(online) + " after " +
          Seconds(online_took) + " s");
}

}  // namespace
}  // namespace kovaha::test
