// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a resource runs and whether it is configured, against fake tools.
#include <signal.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kNoSuchObject = 105;  // current crm_resource: nothing to report either

// The cluster stack runs (this process stands in for both daemons).
class ResourceLocationsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // HACrmIsResourceRunningAt answers 0 without running a tool while the stack is down, so the
    // daemons must look alive before the tests that expect an answer.
    MarkClusterStackRunning();
  }
  // Reset() drops what was scripted before, so a test can change the answer midway. The single
  // reply then serves the later runs until this helper is called again.
  FakeTool &CrmResource(const std::string &out, int exit_code = 0) {
    return InstallFakeTool(kPathCrmResource).Reset().Reply(out, exit_code);
  }
  std::vector<std::string> RunOrder() const {
    std::vector<std::string> order;
    for (const ToolCall &call : ToolCalls())
      order.push_back(call.tool + (call.argv.size() > 1 ? " " + call.argv.back() : ""));
    return order;
  }
};

// ---- the two readers ----

struct ReaderCase {
  const char *label;
  std::string out;
  int exit_code;
  // The number of distinct names, 0 when there is nothing to report and -1 on failure.
  int result;
  std::set<std::string> names;  // the caller's set afterwards (it starts as {"before"})
};

void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.label; }

// A name the fake tool does not print: if it survives, the reader left the caller's set alone; if
// it is gone, the set was replaced.
const std::set<std::string> kBefore = {"before"};

class LocationReaderTest : public ResourceLocationsTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(LocationReaderTest, ReadsTheNodeAfterTheColon) {
  const ReaderCase &c = GetParam();
  CrmResource(c.out, c.exit_code);
  std::set<std::string> names = kBefore;
  EXPECT_EQ(c.result, CrmGetResourceLocations("DRBD", &names));
  EXPECT_EQ(c.names, names);
  std::vector<ToolCall> calls = ToolCalls(kPathCrmResource);
  ASSERT_EQ(1u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre(Path(kPathCrmResource), "--resource", "DRBD", "--locate"));
}

// The name is taken after a colon and exactly one blank, up to the next blank: "on: nodeA Master"
// gives nodeA, while "x:", "x:y" and "x:  y" give nothing. The exit status decides whether the
// output counts: with kCrmResourceNothing the printed line is ignored and the set emptied, and
// with 1 the line is ignored and the set kept.
INSTANTIATE_TEST_SUITE_P(
    Outputs, LocationReaderTest,
    ::testing::Values(
        ReaderCase{"OneNode", "resource DRBD is running on: nodeA\n", 0, 1, {"nodeA"}},
        ReaderCase{"RoleWordAfterTheName",
                   "resource DRBD is running on: nodeA Master\nresource DRBD is running on: nodeB\n",
                   0,
                   2,
                   {"nodeA", "nodeB"}},
        ReaderCase{"InstancesOnOneNodeCountOnce",
                   "resource DRBD is running on: nodeA\nresource DRBD is running on: nodeA Promoted\n",
                   0,
                   1,
                   {"nodeA"}},
        ReaderCase{
            "TrimmedAndBlankLinesSkipped", "\n   \n \t resource DRBD is running on: nodeA \t\n", 0, 1, {"nodeA"}},
        ReaderCase{"LinesWithoutAColonOrANameAreSkipped",
                   "resource DRBD is NOT running\nx:\nx:y\nx:  y\nlast: nodeB",
                   0,
                   1,
                   {"nodeB"}},
        ReaderCase{"NotRunningAnywhere", "", 0, 0, {}},
        ReaderCase{"NothingToReport", "resource DRBD is running on: nodeA\n", kCrmResourceNothing, 0, {}},
        ReaderCase{"ExitStatusOne", "resource DRBD is running on: nodeA\n", 1, -1, kBefore},
        ReaderCase{"NoSuchResourceInCurrentPacemaker", "", kNoSuchObject, 0, {}}),
    [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.label); });

class ResourceListReaderTest : public ResourceLocationsTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ResourceListReaderTest, CutsTheInstanceSuffix) {
  const ReaderCase &c = GetParam();
  CrmResource(c.out, c.exit_code);
  std::set<std::string> names = kBefore;
  EXPECT_EQ(c.result, CrmGetResourceList(&names));
  EXPECT_EQ(c.names, names);
  std::vector<ToolCall> calls = ToolCalls(kPathCrmResource);
  ASSERT_EQ(1u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre(Path(kPathCrmResource), "--list-raw"));
}

// The instance suffix is cut at the last colon and the names go into a set: DRBD_:0 and DRBD_:1
// count as one, and with IP the result is 2. "a:b:1" keeps "a:b", and ":0" is dropped because
// nothing is left of it. With kNoSuchObject the text "NO resources configured" is not read as a
// name.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ResourceListReaderTest,
    ::testing::Values(ReaderCase{"Primitives", "DUMMY_START\nDUMMY_END\n", 0, 2, {"DUMMY_START", "DUMMY_END"}},
                      ReaderCase{"InstancesCountOnce", "DRBD_:0\nDRBD_:1\n  IP  \n\n", 0, 2, {"DRBD_", "IP"}},
                      ReaderCase{"CutAtTheLastColon", "a:b:1\n:0\n", 0, 1, {"a:b"}},
                      ReaderCase{"NoneConfigured", "", kCrmResourceNothing, 0, {}},
                      ReaderCase{"NoneConfiguredInCurrentPacemaker", "NO resources configured\n", kNoSuchObject, 0, {}},
                      ReaderCase{"Failure", "DRBD_:0\n", 2, -1, kBefore}),
    [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.label); });

TEST_F(ResourceLocationsTest, AReaderWhoseToolDiesOrIsMissingFails) {
  // A tool killed by a signal has no exit status of its own, and a removed one cannot be started;
  // both must end in -1 and not pass for "nothing to report".
  InstallFakeTool(kPathCrmResource).Die(SIGKILL);
  std::set<std::string> names = kBefore;
  EXPECT_EQ(-1, CrmGetResourceLocations("IP", &names));
  EXPECT_EQ(-1, CrmGetResourceList(&names));
  Remove(kPathCrmResource);
  EXPECT_EQ(-1, CrmGetResourceLocations("IP", &names));
  EXPECT_EQ(-1, CrmGetResourceList(&names));
  EXPECT_EQ(kBefore, names);
}

// ---- is a resource running there, is it configured ----

TEST_F(ResourceLocationsTest, RunningAtComparesTheHostExactly) {
  // One scripted answer covers the five questions, so the results differ through the host asked
  // for alone: "nodea" shows that case counts, and "node" that a prefix is no match.
  CrmResource("resource DUMMY_END is running on: nodeA\n");
  EXPECT_EQ(1, HACrmIsResourceRunningAt("nodeA", "DUMMY_END"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeB", "DUMMY_END"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodea", "DUMMY_END"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt("node", "DUMMY_END"));
  EXPECT_EQ(1, HACrmIsResourceRunningAt(nullptr, "DUMMY_END")) << "a NULL host means any node";
  EXPECT_EQ(5u, ToolCalls(kPathCrmResource).size()) << "one run per question";
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(ResourceLocationsTest, RunningNowhereAnswersZero) {
  CrmResource("", 0);
  EXPECT_EQ(0, HACrmIsResourceRunningAt(nullptr, "DUMMY_END"));
  CrmResource("", kCrmResourceNothing);
  EXPECT_EQ(0, HACrmIsResourceRunningAt(nullptr, "DUMMY_END"));
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeA", "DUMMY_END"));
  EXPECT_THAT(LogMessages(), IsEmpty()) << "exit status 234 is no error";
}

TEST_F(ResourceLocationsTest, AFailedLocationQueryIsLoggedAndAnswersZero) {
  // The output names nodeA and is still not used, because the exit status is 1. The caller gets
  // the same 0 as for a resource that runs elsewhere; the log tells the two apart.
  CrmResource("resource DUMMY_END is running on: nodeA\n", 1);
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeA", "DUMMY_END"));
  EXPECT_THAT(LogMessages(), ElementsAre("Failed to get resource location of DUMMY_END"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get resource location of DUMMY_END"));
}

TEST_F(ResourceLocationsTest, RunningAtWithoutAResourceOrWithTheStackDownRunsNoTool) {
  CrmResource("resource DUMMY_END is running on: nodeA\n");
  // Clears the last error first, so that ERR_BAD_PARAMETER below can come from the null resource
  // alone.
  KVLIBErrSetEx(0, "", 0);
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeA", nullptr));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  // Without the two pid files the stack counts as down. The scripted answer would give 1 for
  // nodeA, so the 0 below comes from that check.
  Remove(kPathCorosyncPid);
  Remove(kPathPacemakerPid);
  EXPECT_EQ(0, HACrmIsResourceRunningAt("nodeA", "DUMMY_END"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(ResourceLocationsTest, ConfiguredComparesNamesExactly) {
  CrmResource("DUMMY_START\nCONF_SYNC_:0\nCONF_SYNC_:1\n");
  EXPECT_EQ(1, HACrmIsResourceConfigured("DUMMY_START"));
  // CONF_SYNC_:0 loses its suffix and is compared as CONF_SYNC_; the same name without the final
  // underscore is a different one.
  EXPECT_EQ(1, HACrmIsResourceConfigured("CONF_SYNC_"));
  EXPECT_EQ(0, HACrmIsResourceConfigured("CONF_SYNC"));
  EXPECT_EQ(0, HACrmIsResourceConfigured("DUMMY"));
  EXPECT_EQ(4u, ToolCalls(kPathCrmResource).size());

  CrmResource("", kCrmResourceNothing);
  EXPECT_EQ(0, HACrmIsResourceConfigured("DUMMY_START"));
  // A failed listing also answers 0 and, unlike a failed location query, logs nothing, so a caller
  // cannot tell it from "not configured".
  CrmResource("DUMMY_START\n", 1);
  EXPECT_EQ(0, HACrmIsResourceConfigured("DUMMY_START"));
  EXPECT_THAT(LogMessages(), IsEmpty());
  ClearToolCalls();
  EXPECT_EQ(0, HACrmIsResourceConfigured(nullptr));
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
