// SPDX-License-Identifier: LGPL-2.1-or-later
// Faults on the live pair: the library's answers while a node's daemons die, Pacemaker
// stops, the link splits and a standby finds no peer to take the chain. Each scenario starts
// from the chain active on nodeA with nodeB standing by; a probe on each node compares the
// library's answers with that node's own Pacemaker once a second through the fault and the
// heal. The figures of every scenario go into one table, printed at the end and written
// next to the build (KOVAHA_FAULTS_TABLE).
//
// Stonith is disabled on this cluster (the bootstrap configuration's setting), so a node
// lost to its peer is taken as cleanly down and the peer takes the chain over at once. A
// real appliance needs fencing for that: without it a node that is only cut off keeps
// running the chain too, which the link scenario shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "live/fault_load.h"
#include "live/fault_probe.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {
namespace {

constexpr char kScript[] = KOVAHA_LIVE_NODE_SCRIPT;
constexpr char kTablePath[] = KOVAHA_FAULTS_TABLE;

// Disagreeing longer than the chain's monitor interval is a finding.
constexpr double kMonitorIntervalSeconds = 30;
// Generous bounds: beyond them a call hangs or the cluster does not settle (failures).
constexpr int kHangSeconds = 120;
constexpr int kSettleSeconds = 150;
constexpr int kCallers = 8;
// A standby tests the node at most this many times, sending the standby command before
// each test but the last (its documented bound).
constexpr int kStandbyTests = 602;

const LiveNode kNodeA = {kHost0, KOVAHA_FAULTS_PAIR_DIR "/nodeA"};
const LiveNode kNodeB = {kHost1, KOVAHA_FAULTS_PAIR_DIR "/nodeB"};

// One row of the table.
struct Row {
  std::string scenario;
  double detection = -1;  // -1: not measured for this row
  double heal = -1;
  double longest_call = 0;
  long calls = 0;
  std::string agree;  // "yes", "no" or "-"
};

std::vector<Row> &Rows() {
  static std::vector<Row> rows;
  return rows;
}

std::vector<std::string> &Notes() {
  static std::vector<std::string> notes;
  return notes;
}

std::string Seconds(double s) {
  if (s < 0) return "-";
  char text[32];
  snprintf(text, sizeof text, "%.1f", s);
  return text;
}

std::string Table() {
  std::ostringstream out;
  out << "| scenario | detection s | heal s | longest call s | calls made | agree |\n"
      << "|---|---|---|---|---|---|\n";
  for (const Row &r : Rows()) {
    out << "| " << r.scenario << " | " << Seconds(r.detection) << " | " << Seconds(r.heal) << " | "
        << Seconds(r.longest_call) << " | " << r.calls << " | " << r.agree << " |\n";
  }
  for (const std::string &note : Notes()) out << "\n" << note << "\n";
  return out.str();
}

class TablePrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    const std::string table = Table();
    printf("\n%s", table.c_str());
    std::ofstream(kTablePath, std::ios::trunc) << table;
  }
};
::testing::Environment *const kTablePrinter = ::testing::AddGlobalTestEnvironment(new TablePrinter);

// A fault: what is done, when it has shown (on the latest rounds of nodeA's and nodeB's
// probes), and what heals it.
struct Fault {
  std::string name;
  std::function<void()> inject;
  std::function<bool(const Sample &a, const Sample &b)> shown;
  std::function<void()> heal;
  const LiveNode *load_on = nullptr;  // the node the callers run on, if any
};

// The rounds of both probes at the end of a fault and of its heal.
struct Outcome {
  Sample a_fault, b_fault, a_healed, b_healed;
};

// The last n rounds agree, on one unchanged truth.
bool Steady(const std::vector<Sample> &samples, double since, size_t n = 3) {
  if (samples.size() < n || samples[samples.size() - n].at < since) return false;
  for (size_t i = samples.size() - n; i < samples.size(); ++i) {
    if (!samples[i].agree || samples[i].truth.report != samples.back().truth.report ||
        samples[i].truth.stack_up != samples.back().truth.stack_up) {
      return false;
    }
  }
  return true;
}

// Seconds from the fault until the node's answers matched a truth that shows it; -1 when
// the node's truth never changed.
double DetectionOf(const std::vector<Sample> &samples, double fault_at, double heal_at) {
  const Sample *before = nullptr;
  for (const Sample &s : samples) {
    if (s.at < fault_at) {
      before = &s;
      continue;
    }
    if (s.at >= heal_at) break;
    if (before != nullptr && s.agree &&
        (s.truth.report != before->truth.report || s.truth.stack_up != before->truth.stack_up)) {
      return s.at - fault_at;
    }
  }
  return -1;
}

// Seconds from the heal until the node's answers matched a healthy pair for good.
double HealOf(const std::vector<Sample> &samples, double heal_at) {
  double healed = -1;
  for (const Sample &s : samples) {
    if (s.at < heal_at) continue;
    if (s.agree && s.truth.Healthy()) {
      if (healed < 0) healed = s.at - heal_at;
    } else {
      healed = -1;
    }
  }
  return healed;
}

// Every stretch of rounds whose answers disagreed with the truth, for the record; returns
// the longest stretch in seconds.
double Disagreements(const Probe &probe, const std::vector<Sample> &samples, double fault_at) {
  double longest = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].agree) continue;
    size_t end = i;
    while (end + 1 < samples.size() && !samples[end + 1].agree) ++end;
    const double until = end + 1 < samples.size() ? samples[end + 1].at : samples[end].at;
    longest = std::max(longest, until - samples[i].at);
    printf("  %s disagreed %.1f..%.1f s after the fault: answered %s; the truth (%s) gives %s\n",
           probe.Node().c_str(), samples[i].at - fault_at, until - fault_at, samples[end].answer.Text().c_str(),
           samples[end].truth.Text().c_str(), samples[end].expected.Text().c_str());
    i = end;
  }
  return longest;
}

class FaultsTest : public LiveNodeTest {
 protected:
  FaultsTest() : LiveNodeTest(kNodeA, kNodeB) {}

  void SetUp() override {
    // A scenario before this one may have ended half-way.
    ReviveBoth();
    LiveNodeTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(Eventually(
        [] { return MonitorLine(kHost0) == "nodeA: ONLINE" && MonitorLine(kHost1) == "nodeB: ONLINE"; }, 120))
        << "the pair did not come back online";
    StartFromActiveChain(Self());
    if (HasFatalFailure()) return;
    // nodeB's probe and callers see a sandbox of their own: its host name and pid files
    // are nodeB's.
    peer_root_ = Root() + "-" + Peer();
    ASSERT_EQ(0, RunCommand({"/bin/cp", "-a", Root(), peer_root_}).exit_code);
    WriteNodeView(peer_root_, kNodeB);
  }

  void TearDown() override {
    if (!peer_root_.empty()) std::filesystem::remove_all(peer_root_);
    LiveNodeTest::TearDown();
  }

  static void Script(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {kScript};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult r = RunCommand(argv);
    EXPECT_EQ(0, r.exit_code) << "live_node.sh " << args[0] << " " << args[1] << " failed";
  }

  // Both nodes' daemons running and the link up, as an administrator's repair leaves them.
  static void ReviveBoth() {
    for (const LiveNode *node : {&kNodeA, &kNodeB}) {
      if (RecordedPid(node->dir, "holder.pid").empty()) continue;  // no pair: SetUp says why
      Script({"revive", node->dir});
      Script({"link", node->dir, "up"});
    }
  }

  std::string RootOf(const LiveNode &node) const { return &node == &kNodeA ? Root() : peer_root_; }

  // Starts what of a node's stack is down; the pid files follow, as the service script's do.
  void Revive(const LiveNode &node) {
    Script({"revive", node.dir});
    WriteNodeView(RootOf(node), node);
  }

  // Runs a fault through with a probe on each node: healthy first, then the fault until it
  // has shown and both nodes' rounds are steady, then the heal until both see a healthy pair
  // again. Adds the scenario's rows to the table.
  Outcome Run(const Fault &fault) {
    Outcome out;
    Probe a(kNodeA, RootOf(kNodeA));
    Probe b(kNodeB, RootOf(kNodeB));
    std::unique_ptr<LoadCallers> load;
    if (fault.load_on != nullptr) load = std::make_unique<LoadCallers>(kCallers, *fault.load_on, RootOf(*fault.load_on));

    // Polls until done holds for the latest rounds; false after seconds, or when a call
    // hangs (recorded as a failure).
    auto until = [&](const std::function<bool(const std::vector<Sample> &, const std::vector<Sample> &)> &done,
                     int seconds) {
      const double end = Now() + seconds;
      while (Now() < end) {
        const std::vector<Sample> sa = a.Samples(), sb = b.Samples();
        if (done(sa, sb)) return true;
        for (const auto *s : {&sa, &sb}) {
          const double last = s->empty() ? end - seconds : s->back().at;
          if (Now() - last > kHangSeconds) {
            ADD_FAILURE() << "a probe's round has taken over " << kHangSeconds << "s";
            return false;
          }
        }
        if (load != nullptr && load->LongestCallInProgress() > kHangSeconds) {
          ADD_FAILURE() << "a caller's call has taken over " << kHangSeconds << "s";
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      return false;
    };
    auto healthy = [](double since) {
      return [since](const std::vector<Sample> &sa, const std::vector<Sample> &sb) {
        return Steady(sa, since) && Steady(sb, since) && sa.back().truth.Healthy() && sb.back().truth.Healthy();
      };
    };

    EXPECT_TRUE(until(healthy(Now()), 60)) << "the probes did not see a healthy pair before the fault";
    const double fault_at = Now();
    printf("%s\n", fault.name.c_str());
    fault.inject();
    const bool shown = until(
        [&](const std::vector<Sample> &sa, const std::vector<Sample> &sb) {
          return Steady(sa, fault_at) && Steady(sb, fault_at) && fault.shown(sa.back(), sb.back());
        },
        kSettleSeconds);
    EXPECT_TRUE(shown) << fault.name << ": the fault did not show on both nodes within " << kSettleSeconds << "s";
    std::vector<Sample> sa = a.Samples(), sb = b.Samples();
    if (!sa.empty() && !sb.empty()) {
      out.a_fault = sa.back();
      out.b_fault = sb.back();
    }
    const double heal_at = Now();
    fault.heal();
    EXPECT_TRUE(until(healthy(heal_at), kSettleSeconds))
        << fault.name << ": the pair did not settle within " << kSettleSeconds << "s of the heal";
    if (load != nullptr) load->Stop(kHangSeconds);
    a.Stop(kHangSeconds);
    b.Stop(kHangSeconds);

    sa = a.Samples();
    sb = b.Samples();
    if (!sa.empty() && !sb.empty()) {
      out.a_healed = sa.back();
      out.b_healed = sb.back();
    }
    Row row{fault.name, -1, 0, 0, 0, "yes"};
    double disagreement = 0;
    for (const auto &[probe, samples] : {std::pair<Probe *, std::vector<Sample> *>{&a, &sa}, {&b, &sb}}) {
      row.detection = std::max(row.detection, DetectionOf(*samples, fault_at, heal_at));
      const double heal = HealOf(*samples, heal_at);
      row.heal = heal < 0 || row.heal < 0 ? -1 : std::max(row.heal, heal);
      for (const Sample &s : *samples) {
        row.longest_call = std::max(row.longest_call, s.longest_call);
        row.calls += s.calls;
      }
      disagreement = std::max(disagreement, Disagreements(*probe, *samples, fault_at));
    }
    if (disagreement > kMonitorIntervalSeconds) row.agree = "no";
    Rows().push_back(row);
    if (load != nullptr) {
      printf("%s", load->Figures().c_str());
      Rows().push_back({"6. " + std::to_string(kCallers) + " callers on " + fault.load_on->name + " during " +
                            fault.name.substr(0, fault.name.find('.')),
                        -1, -1, load->LongestCall(), load->Calls(), "-"});
    }
    return out;
  }

  std::string peer_root_;
};

bool PeerOffline(const Sample &s, const std::string &peer) { return s.truth.WordsOf(peer) == "OFFLINE"; }

TEST_F(FaultsTest, PassiveCorosyncKilledThenRestarted) {
  const Outcome out = Run({"1. passive's Corosync killed, restarted with its Pacemaker",
                           [] { Script({"kill-corosync", kNodeB.dir}); },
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
                           [] { Script({"crash", kNodeA.dir}); },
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
                           [] { Script({"stop-pacemaker", kNodeB.dir}); },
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
  const Outcome out = Run({"4. link cut (veth down on nodeA), restored",
                           [] { Script({"link", kNodeA.dir, "down"}); },
                           [](const Sample &a, const Sample &b) { return PeerOffline(a, kHost1) && PeerOffline(b, kHost0); },
                           [] { Script({"link", kNodeA.dir, "up"}); }});
  // Each side alone: its peer offline, the chain where its own Pacemaker put it.
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.a_fault.answer.remote_status);
  EXPECT_EQ(NODE_STATUS_OFFLINE, out.b_fault.answer.remote_status);
  EXPECT_EQ(NODE_ROLE_ACTIVE, out.a_fault.answer.local_role);
  Notes().push_back("4: during the split nodeB's own role was " +
                    std::string(out.b_fault.answer.local_role == NODE_ROLE_ACTIVE ? "active (both nodes promoted)"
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
                           [](const Sample &a, const Sample &) { return a.truth.WordsOf(kHost0) == "ONLINE STANDBY"; },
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
  Notes().push_back("5: HACrmStandby returned " + std::to_string(standby) + " after " + Seconds(standby_took) +
                    " s (" + std::to_string(standby_commands) + " standby commands), failure marker " +
                    (Exists(marker) ? "left" : "not left") + "; HACrmOnline returned " + std::to_string(online) +
                    " after " + Seconds(online_took) + " s");
}

}  // namespace
}  // namespace kovaha::test
