// SPDX-License-Identifier: LGPL-2.1-or-later
// The set-up shared by the placement, bootstrap and removal tests: HA enabled, the cluster
// stack alive, this machine nodeA (host0) paired with nodeB (host1), and the runs of the
// fake tools as plain argument vectors; with the runs and lines that more than one of them
// expects.
#ifndef KOVAHA_TESTS_CRM_PLACEMENT_FIXTURE_H
#define KOVAHA_TESTS_CRM_PLACEMENT_FIXTURE_H

#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_paths.h"
#include "facts/crm_constraint_kinds.h"
#include "facts/crm_resource_chain.h"
#include "harness/harness.h"

namespace kovaha::test {

using Argv = std::vector<std::string>;

class PlacementTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    BeNodeAOfRunningPair(kPairConf);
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
    const std::string noMatch = std::to_string(kCibNoMatch);
    return InstallFakeTool(kPathCibadmin)
        .Reset()
        .RunShell("case \"$1\" in -Ql|--query) exit " + noMatch + ";; esac; exit 0");
  }
  // The cluster monitor's report for every later run.
  FakeTool &Monitor(const std::string &report) { return InstallFakeTool(kPathCrmMon).Reset().Reply(report); }
};

// Adds more to the end of *list.
template <typename T>
void Append(std::vector<T> *list, const std::vector<T> &more) {
  list->insert(list->end(), more.begin(), more.end());
}

// ---- standby ----

inline Argv Locate(const std::string &resource) {
  return {"/usr/bin/crm_resource", "--resource", resource, "--locate"};
}

// The failed-operation query about this node that ends a standby of either node.
inline const Argv kFailedOpsQueryA = {"/usr/bin/cibadmin", "--query", "--local", "--xpath",
                                      "//node_state[@uname=\"nodeA\"]//nvpair[contains(@id,\"fail-count\")]"};

// The runs of one HACrmStandby of host that finds it empty at the first test.
inline std::vector<Argv> Standby(const std::string &host) {
  std::vector<Argv> runs = {{"/usr/bin/crm", "node", "standby", host}};
  for (const char *resource : kCrmStandbyResources) runs.push_back(Locate(resource));
  runs.push_back(kFailedOpsQueryA);
  return runs;
}

// ---- lifting the constraints ----

// The ids of the constraint kinds on the remote node nodeB, in the order they are lifted.
inline std::vector<std::string> RemoteConstraintIds() {
  std::vector<std::string> ids;
  for (const CrmConstraintKind &kind : kCrmConstraintKinds)
    ids.push_back(kind.perHost ? std::string(kind.id) + "nodeB" : kind.id);
  return ids;
}

inline Argv LocationDelete(const std::string &id) {
  return {"/usr/bin/cibadmin", "--delete", "--xpath", "//rsc_location[@id='" + id + "']"};
}
inline Argv LocationQuery(const std::string &id) {
  return {"/usr/bin/cibadmin", "-Ql", "--xpath", "//rsc_location[@id='" + id + "']"};
}

// The runs of HACrmRemoveConstraint for nodeB that finds each constraint gone at once.
inline std::vector<Argv> ConstraintsLifted() {
  std::vector<Argv> runs;
  for (const std::string &id : RemoteConstraintIds()) {
    runs.push_back(LocationDelete(id));
    runs.push_back(LocationQuery(id));
  }
  return runs;
}
// The lines it logs.
inline std::vector<std::string> ConstraintsLiftedLines() {
  std::vector<std::string> lines = {"crm remove constraint: 2"};
  for (const std::string &id : RemoteConstraintIds()) lines.push_back("Remove constraint " + id);
  return lines;
}

}  // namespace kovaha::test

#endif
