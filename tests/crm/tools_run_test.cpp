// SPDX-License-Identifier: LGPL-2.1-or-later
// The table of the cluster tools each call runs against the tools the calls are seen to run:
// kovahactl's check before a call names a missing tool from it, so a tool the table leaves
// out would surface as a failed call instead.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "crm/placement_fixture.h"
#include "facts/crm_tools_run.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

class ToolsRunTest : public PlacementTest {
 protected:
  // Every tool installed, answering success with nothing to say; the monitor shows both
  // nodes online.
  void SetUp() override {
    PlacementTest::SetUp();
    for (const CrmToolPath &t : kCrmToolPaths) InstallFakeTool(t.path).Reset();
    Monitor(kBothOnline);
  }

  static constexpr char kBothOnline[] = "nodeA: ONLINE\nnodeB: ONLINE\n";

  // Each call of the table, made once with arguments, and the monitor's reports, that take
  // it down its longest path on this fake cluster: a node that is to come online shows
  // offline at first.
  std::map<std::string, std::function<void()>> Calls() {
    return {
        {"HANodeStatusGet", [] { HANodeStatusGet(NODE_TYPE_REMOTE); }},
        {"HACrmIsResourceRunningAt", [] { HACrmIsResourceRunningAt("nodeA", kCrmResIp); }},
        {"HACrmIsResourceConfigured", [] { HACrmIsResourceConfigured(kCrmResIp); }},
        {"HACrmHasConstraintOnNode", [] { HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB); }},
        {"HACrmHasAnyConstraintOnNode", [] { HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE); }},
        {"HACrmSetConstraintOnNode", [] { HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB); }},
        {"HACrmIsIPUnmanaged", [] { HACrmIsIPUnmanaged(); }},
        {"HACrmManageIP", [] { HACrmManageIP(); }},
        {"HACrmUnmanageIP", [] { HACrmUnmanageIP(); }},
        {"HACrmRestartIP", [] { HACrmRestartIP(); }},
        {"HACrmStandby", [] { HACrmStandby(NODE_TYPE_REMOTE); }},
        {"HACrmOnline",
         [this] {
           Monitor("nodeA: ONLINE\nnodeB: OFFLINE\n").Reply(kBothOnline);
           HACrmOnline(NODE_TYPE_REMOTE);
         }},
        {"HACrmCleanState", [] { HACrmCleanState(); }},
        {"HAWaitCrmDone",
         [this] {
           Monitor("nodeA: OFFLINE\nnodeB: ONLINE\n").Reply(kBothOnline);
           HAWaitCrmDone();
         }},
        {"HACrmConfReset", [] { HACrmConfReset(TRUE); }},
        {"HACrmConfInit", [] { HACrmConfInit(TRUE); }},
        {"HACrmRemoveRemote", [] { HACrmRemoveRemote("arg"); }},
        {"HACrmIsNodeExist", [] { HACrmIsNodeExist(NODE_TYPE_REMOTE); }},
    };
  }

  unsigned ToolsSeen() const {
    unsigned seen = 0;
    for (const ToolCall &call : ToolCalls())
      for (const CrmToolPath &t : kCrmToolPaths)
        if (call.tool == t.path) seen |= t.tool;
    return seen;
  }
};

std::string Names(unsigned tools) {
  std::string names;
  for (const CrmToolPath &t : kCrmToolPaths)
    if ((tools & t.tool) != 0) names += std::string(names.empty() ? "" : " ") + t.path;
  return names;
}

TEST_F(ToolsRunTest, EveryCallOfTheTableIsMadeHere) {
  const auto calls = Calls();
  std::set<std::string> named;
  for (const CrmCallTools &row : kCrmCallTools) {
    EXPECT_TRUE(named.insert(row.call).second) << row.call << " has two rows";
    EXPECT_EQ(1u, calls.count(row.call)) << row.call << " is not made by this test";
  }
  EXPECT_EQ(named.size(), calls.size());
}

TEST_F(ToolsRunTest, EachCallRunsTheToolsItsRowNames) {
  const auto calls = Calls();
  for (const CrmCallTools &row : kCrmCallTools) {
    Monitor(kBothOnline);
    ClearToolCalls();
    calls.at(row.call)();
    EXPECT_EQ(Names(row.tools), Names(ToolsSeen())) << row.call;
  }
}

}  // namespace
}  // namespace kovaha::test
