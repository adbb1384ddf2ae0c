// LiveNodeTest: the fixture of the live tier. The tier's set-up (live_node.sh start, run by
// ctest before the tier) starts one Corosync + Pacemaker node, "nodeA", in namespaces of its
// own; each test process joins those namespaces, so the library's testing build and the
// real tools it runs reach that node and nothing else.
//
// Per test case the sandbox is the pair as this node sees it: HA enabled, this machine is
// nodeA, ha.conf names host0 nodeA and no host1 (a one-node pair), the daemons' pid files
// hold the live pids, and the tool slots run the real tools ("/usr/bin/crm_mon" runs the
// adapter that prints the appliance monitor's "NAME: WORDS" lines). Sleeping is real.
//
// Not root: skipped. The node not running: skipped, or failed under CI=true.
#ifndef KOVAHA_TESTS_LIVE_LIVE_NODE_FIXTURE_H
#define KOVAHA_TESTS_LIVE_LIVE_NODE_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace kovaha::test {

class LiveNodeTest : public SandboxTest {
 protected:
  static constexpr char kNode[] = "nodeA";

  void SetUp() override;

  // Brings the node to where most proofs start: online, the bootstrap configuration with
  // nothing added to it, the whole chain running on nodeA. Uses the library's
  // HACrmConfInit only when the configuration is not that.
  void StartFromActiveChain();
  // An online node with an empty configuration and nothing running, made with the real
  // tools alone.
  void StartFromEmptyConfiguration();

  // Polls cond once a second until it holds, for at most seconds.
  static bool Eventually(const std::function<bool()> &cond, int seconds);

  // The real tools' own view, to judge what the library did.
  // "crm_resource --resource R --locate": the lines naming nodeA.
  static std::string Locate(const std::string &resource);
  static bool RunsOnNode(const std::string &resource);
  // True when "cibadmin --query --xpath" finds anything.
  static bool CibHas(const std::string &xpath);
  // The node's line as the monitor adapter prints it, e.g. "nodeA: ONLINE STANDBY".
  static std::string MonitorLine();
  // The resource names "crm_resource --list-raw" prints; none when it fails.
  static std::vector<std::string> ListedResources();
  // How many resources the monitor counts on the node; -1 when it does not list the node.
  static int ResourcesRunningOnNode();
};

}  // namespace kovaha::test

#endif
