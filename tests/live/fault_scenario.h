// SPDX-License-Identifier: LGPL-2.1-or-later
// FaultsTest: the fixture of the faults tier. Each scenario starts from the chain active on
// nodeA with nodeB standing by; Run() injects a fault and heals it while a probe on each
// node compares the library's answers with that node's own Pacemaker once a period, and
// fails the scenario when the answers are not true within the cluster's own timings:
//   - a disagreement lasts longer than one monitor interval of the chain;
//   - detection (from the fault until a node's answers match a truth that shows it) takes
//     longer than the fault's own commands + Corosync's token timeout + one monitor
//     interval + one probe period;
//   - heal (from the repair until both nodes' answers match a healthy pair for good) takes
//     longer than the repair's own commands + the same three.
// The timings are read from the running cluster; the figures and bounds of every scenario
// go into one table, printed at the end and written next to the build.
//
// The tier runs only with KOVAHA_FAULTS=1 in the environment (its cases skip at once
// otherwise). With KOVAHA_FAULTS_LAG=SECONDS the monitor the library reads serves output
// that many seconds old (crm_mon_lagged.py): the tier's check that it can fail.
#ifndef KOVAHA_TESTS_LIVE_FAULT_SCENARIO_H
#define KOVAHA_TESTS_LIVE_FAULT_SCENARIO_H

#include <functional>
#include <string>
#include <vector>

#include "live/fault_probe.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {

extern const LiveNode kNodeA;
extern const LiveNode kNodeB;

// The cluster's own timings the bounds are made of, in seconds.
struct ClusterTimings {
  double token = -1;             // Corosync's token timeout (runtime.config.totem.token)
  double monitor_interval = -1;  // the longest monitor interval of the chain's resources
};

// A fault: what is done, when it has shown (on the latest rounds of nodeA's and nodeB's
// probes), and what heals it.
struct Fault {
  std::string name;  // "N. what", the table's first column
  std::function<void()> inject;
  std::function<bool(const Sample &a, const Sample &b)> shown;
  std::function<void()> heal;
  const LiveNode *load_on = nullptr;  // the node the callers run on, if any
};

// The rounds of both probes at the end of a fault and of its heal.
struct Outcome {
  Sample a_fault, b_fault, a_healed, b_healed;
};

// Seconds as the table shows them ("-" for a negative figure: not measured).
std::string Seconds(double s);
// A line printed under the table.
void AddNote(const std::string &note);

class FaultsTest : public LiveNodeTest {
 protected:
  FaultsTest() : LiveNodeTest(kNodeA, kNodeB) {}

  void SetUp() override;
  void TearDown() override;

  // Runs live_node.sh with args; a failure is recorded.
  static void Script(const std::vector<std::string> &args);
  // The sandbox root of a node's probe and callers.
  std::string RootOf(const LiveNode &node) const;
  // Starts what of a node's stack is down; the pid files follow, as the service script's do.
  void Revive(const LiveNode &node);

  // Runs a fault through with a probe on each node: healthy first, then the fault until it
  // has shown and both nodes' rounds are steady, then the heal until both see a healthy pair
  // again. Checks the bounds and adds the scenario's rows to the table.
  Outcome Run(const Fault &fault);

 private:
  // Both nodes' daemons running and the link up, as an administrator's repair leaves them.
  static void ReviveBoth();

  std::string peer_root_;
};

}  // namespace kovaha::test

#endif
