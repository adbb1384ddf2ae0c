// The set-up shared by the placement, bootstrap and removal tests: HA enabled, the cluster
// stack alive, this machine nodeA (host0) paired with nodeB (host1), and the runs of the
// fake tools as plain argument vectors.
#ifndef KOVAHA_TESTS_CRM_PLACEMENT_FIXTURE_H
#define KOVAHA_TESTS_CRM_PLACEMENT_FIXTURE_H

#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/fixed_paths.h"
#include "harness/harness.h"

namespace kovaha::test {

using Argv = std::vector<std::string>;

// cibadmin's exit status when an XPath selects nothing.
inline constexpr int kCibNoMatch = 105;

class PlacementTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    EnableHa();
    MarkClusterStackRunning();
    SetOwnHostname("nodeA");
    WriteHaConf(kPairConf);
  }

  const std::vector<std::pair<std::string, std::string>> kPairConf = {
      {"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip0", "169.254.1.1"}, {"drbd_ip1", "169.254.1.2"}};

  // Every run of the given tools (all tools when none are named), in order. argv[0] is
  // given without the sandbox root: some platform calls pass the path they run, which in
  // the testing build carries the root, others the fixed path.
  std::vector<Argv> Runs(const std::set<std::string> &tools = {}) const {
    std::vector<Argv> runs;
    for (const ToolCall &call : ToolCalls()) {
      if (!tools.empty() && tools.count(call.tool) == 0) continue;
      Argv argv = call.argv;
      if (!argv.empty() && argv[0].compare(0, Root().size(), Root()) == 0) argv[0].erase(0, Root().size());
      runs.push_back(argv);
    }
    return runs;
  }

  // The messages logged by resource-manager control (the node-status lines left out).
  static std::vector<std::string> CrmMessages() {
    std::vector<std::string> messages;
    for (const LogLine &line : Logs())
      if (line.unit == "libcrm") messages.push_back(line.message);
    return messages;
  }

  // A cibadmin whose queries never match and whose changes succeed: a CIB without
  // constraints, attributes or failed operations.
  FakeTool &CibWithoutMatches() {
    return InstallFakeTool(kPathCibadmin).Reset().RunShell("case \"$1\" in -Ql|--query) exit 105;; esac; exit 0");
  }
  // The cluster monitor's report for every later run.
  FakeTool &Monitor(const std::string &report) { return InstallFakeTool(kPathCrmMon).Reset().Reply(report); }
};

}  // namespace kovaha::test

#endif
