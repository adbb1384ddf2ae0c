// SPDX-License-Identifier: LGPL-2.1-or-later
// The faults tier's probe: once a second, the library's answers on one node of the pair
// beside what that node's own Pacemaker reports (crm_mon_truth.py), asked by a child
// process that lives in the node's namespaces and sees the sandbox as that node does.
#ifndef KOVAHA_TESTS_LIVE_FAULT_PROBE_H
#define KOVAHA_TESTS_LIVE_FAULT_PROBE_H

#include <memory>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {

// The pair as the library knows it: host0 and host1 of ha.conf.
inline constexpr char kHost0[] = "nodeA";
inline constexpr char kHost1[] = "nodeB";

// A probe asks the library once a period.
inline constexpr double kProbePeriodSeconds = 1;

// Seconds on the monotonic clock, shared by the test and its children.
double Now();

// The library's answers on a node.
struct Answer {
  int local_status = -1;
  int remote_status = -1;
  int cluster_status = -1;
  int local_role = -1;
  int remote_role = -1;
  // In the truth's words: "local online active, remote offline unknown, cluster warning".
  std::string Text() const;
};

// What a node's own Pacemaker reports, whether the node's cluster stack runs, and the
// answers the library must give for that (crm_mon_truth.py's, which reads the real
// monitor's XML on its own).
struct Truth {
  bool stack_up = false;  // both of the node's daemons alive
  std::string report;     // crm_mon_truth.py's lines
  // The node's state in the report ("online standby"); "" when the report does not list it.
  std::string WordsOf(const std::string &node) const;
  bool Runs(const std::string &resource, const std::string &node) const;
  // The chain on one node, every replicated set on the other, both nodes online.
  bool Healthy() const;
  // The node the chain's last resource runs on, or "".
  std::string Active() const;
  std::string Text() const;  // one line, for the record
  // The answers the library must give, in Answer::Text()'s form; "" without a report.
  std::string Expected() const;
};

// What node self of the pair reads as the truth now: its daemons by the pid files of
// live_node.sh in node_dir, its Pacemaker by crm_mon_truth.py. The caller is in the node's
// namespaces.
Truth ReadTruth(const std::string &node_dir, const std::string &self);

// One probe round.
struct Sample {
  double at = 0;            // when the round began (Now())
  bool agree = false;       // the answers matched the truth read before or after them
  double longest_call = 0;  // seconds
  int calls = 0;
  Answer answer;
  Truth truth;  // read after the answers
};

// Writes what the library reads of its own node into a sandbox root: this machine's host
// name and the pid files of the node's daemons as live_node.sh recorded them (the service
// script's part on an appliance).
void WriteNodeView(const std::string &root, const LiveNode &node);

// True once the child has ended, polling for at most seconds; it is left to be reaped.
bool ChildEndsWithin(const ChildProcess &child, int seconds);
// Makes a forked child of the tier end (SIGKILL) when the test process ends, however it
// ends: a child of a test that a runner killed must not live on.
void EndWithParent();

// A probe child on one node. Stop() or the destructor ends it (by its pid).
class Probe {
 public:
  // root: a sandbox root holding node's view (WriteNodeView) and the tool slots.
  Probe(const LiveNode &node, const std::string &root);
  ~Probe();
  Probe(const Probe &) = delete;
  Probe &operator=(const Probe &) = delete;

  const std::string &Node() const { return node_.name; }
  // Every round so far, oldest first.
  std::vector<Sample> Samples() const;
  // Asks the child to end after its round; false (a failure is recorded) when it does not
  // within seconds or does not end cleanly.
  bool Stop(int seconds);

 private:
  LiveNode node_;
  std::string samples_path_;
  std::string stop_path_;
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace kovaha::test

#endif
