// SPDX-License-Identifier: LGPL-2.1-or-later
// LiveNodeTest: the fixture of the live tier. The tier's set-up (live_node.sh, run by ctest
// before the tier) starts Corosync + Pacemaker nodes in namespaces of their own: one node,
// or a pair. Each test process joins one node's namespaces, so the library's testing build
// and the real tools it runs reach that node's cluster and nothing else.
//
// Per test case the sandbox is the pair as that node sees it: HA enabled, this machine is
// that node, ha.conf names host0 nodeA and host1 the peer (none for a one-node pair), the
// daemons' pid files hold the node's live pids, and the tool slots run the real tools
// ("/usr/bin/crm_mon" runs the adapter that prints the appliance monitor's "NAME: WORDS"
// lines). Sleeping is real.
//
// Not root: skipped. The node not running: skipped, or failed under CI=true.
#ifndef KOVAHA_TESTS_LIVE_LIVE_NODE_FIXTURE_H
#define KOVAHA_TESTS_LIVE_LIVE_NODE_FIXTURE_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace kovaha::test {

// The chain's own resources, first to last, and the replicated sets ordered into it.
inline const std::vector<std::string> kChainPrimitives = {"DUMMY_START", "FS", "IP", "SERV", "DUMMY_END"};
inline const std::vector<std::string> kReplicatedSets = {"DRBD", "CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST"};

// After an erase, Pacemaker 2.1's crm_resource "--list-raw" still lists the stopped
// resources from their history in the status section, so the reset's count may not read 0
// within its 32 seconds; the reset then logs this line, and it is the only error allowed.
inline constexpr char kResetCountTimeout[] = "CrmGetResourceCount timeout";

// The errors a bootstrap of the configuration may log: the reset's timeout, and on a shell
// without "ms" its refusal of the pair's own file and the retry with promotable clones.
std::vector<std::string> BootstrapErrors();

// One node of the tier's cluster: its name and the folder live_node.sh gave it.
struct LiveNode {
  std::string name;
  std::string dir;
};

// The pid a file of live_node.sh names ("PID STARTTIME", e.g. "corosync.pid" in a node's
// folder), when that process still runs; "" otherwise.
std::string RecordedPid(const std::string &dir, const char *name);

// Joins the network, UTS and mount namespaces of a process of a node (its "holder.pid",
// which outlives the node's daemons): the library's tools, the monitor adapter and the
// test's own checks then all reach that node. "" or why not.
std::string JoinNamespacesOf(const std::string &pid);

class LiveNodeTest : public SandboxTest {
 protected:
  // self: the node this process joins and the library runs on (host0); peer: the other
  // node of a pair (host1), or an empty name for a one-node pair.
  LiveNodeTest(LiveNode self, LiveNode peer) : self_(std::move(self)), peer_(std::move(peer)) {}

  void SetUp() override;

  const std::string &Self() const { return self_.name; }
  const std::string &Peer() const { return peer_.name; }

  // Brings the cluster to where most proofs start: every node online, the bootstrap
  // configuration with nothing added to it, the whole chain running on the node named
  // (a pair's other node standing by). Uses the library's HACrmConfInit only when the
  // configuration is not that, and the real tools to move the chain.
  void StartFromActiveChain(const std::string &active);
  // Every node online, an empty configuration and nothing running, made with the real
  // tools alone.
  void StartFromEmptyConfiguration();

  // Runs body in a child process that is the peer: it joins the peer's namespaces and
  // sees the sandbox as the peer does. body's result (0..255) is returned.
  int AsPeer(const std::function<int()> &body);

  // Every ERROR line the library logged in this test.
  static std::vector<std::string> Errors();

  // Polls cond once a second until it holds, for at most seconds.
  static bool Eventually(const std::function<bool()> &cond, int seconds);

  // The real tools' own view, to judge what the library did.
  // "crm_resource --resource R --locate": the lines naming node.
  static std::string Locate(const std::string &resource, const std::string &node);
  static bool RunsOn(const std::string &resource, const std::string &node);
  static bool NoneRunsOn(const std::vector<std::string> &resources, const std::string &node);
  // True when "cibadmin --query --xpath" finds anything.
  static bool CibHas(const std::string &xpath);
  // A node's line as the monitor adapter prints it, e.g. "nodeA: ONLINE STANDBY".
  static std::string MonitorLine(const std::string &node);
  // The resource names "crm_resource --list-raw" prints; none when it fails.
  static std::vector<std::string> ListedResources();
  // How many resources the monitor counts on a node; -1 when it does not list the node.
  static int ResourcesRunningOn(const std::string &node);
  // An attribute's value on the first element of "crm_mon --output-as=xml" that begins
  // with opening, e.g. CrmMonAttribute("<resource id=\"IP\"", "managed"); none when no
  // element begins so or it lacks the attribute.
  static std::optional<std::string> CrmMonAttribute(const std::string &opening, const std::string &attribute);

 private:
  // Writes this sandbox's view of the pair from node's side.
  void ViewFrom(const LiveNode &node, const std::string &corosync, const std::string &pacemakerd);
  std::vector<std::string> Nodes() const;

  LiveNode self_;
  LiveNode peer_;
  std::string corosync_;
  std::string pacemakerd_;
};

}  // namespace kovaha::test

#endif
