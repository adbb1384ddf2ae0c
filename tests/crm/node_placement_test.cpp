// SPDX-License-Identifier: LGPL-2.1-or-later
// Standby and online, the start-up wait, and the failed-operation and membership questions,
// against fake tools; the waits of ten and eighty-six minutes run on the sleep capture.
#include <errno.h>

#include <cstring>
#include <string>
#include <vector>

#include "crm/placement_fixture.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the exact commands, sleeps and log lines that HACrmStandby, HACrmOnline, HAWaitCrmDone
// and two CIB questions leave behind when the tools are scripted. A fake tool plays its replies in
// order and goes on giving the last one, so the list of replies is the node's state over time.
// RunningOn makes one such reply of crm_resource; it says R whichever resource was asked about, so
// only the node in it counts. An added or moved query in the code under test shifts every later
// answer.
std::string RunningOn(const std::string &node) { return "resource R is running on: " + node + "\n"; }

const Argv kStandbyB = {"/usr/bin/crm", "node", "standby", "nodeB"};
const char kFailedOpsInfoA[] =
    "Query failed operations with XPath: //node_state[@uname=\"nodeA\"]//nvpair[contains(@id,\"fail-count\")]";

// ---- standby ----

class StandbyTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    InstallFakeTool(kPathCrm);
    // The query that ends a standby must find no fail count by default, or HACrmStandby would
    // answer 0 even for an emptied node.
    CibWithoutMatches();
  }
};

TEST_F(StandbyTest, ANodeEmptyAtTheFirstTestTakesOneCommandAndNoSleep) {
  InstallFakeTool(kPathCrmResource).Reply(RunningOn("nodeA"));  // all of it runs on the other node
  EXPECT_EQ(1, HACrmStandby(NODE_TYPE_REMOTE));
  EXPECT_EQ(Standby("nodeB"), Runs());
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(CrmMessages(), ElementsAre("HACrmStandby 2", kFailedOpsInfoA));
  EXPECT_TRUE(Logged(LOG_DEBUG, "HACrmStandby 2"));
}

// Replies are used up query by query. Test 1 stops at its only one, DUMMY_START on nodeB. Test 2
// takes the two empty ones for DUMMY_START and CHECKPOINT_LAST, then finds CONF_SYNC on nodeB.
// Test 3 gets the empty last reply for all five resources. Each test sends its own standby command
// first; only the two that found something sleep.
TEST_F(StandbyTest, EachTestThatFindsAResourceStillThereAsksAgainAndSleeps) {
  // Test 1: DUMMY_START is still there. Test 2: CONF_SYNC is. Test 3: the node is empty.
  InstallFakeTool(kPathCrmResource)
      .Reply(RunningOn("nodeB"))
      .Reply("", 0, 2)
      .Reply(RunningOn("nodeB Master"))
      .Reply("");
  EXPECT_EQ(1, HACrmStandby(NODE_TYPE_REMOTE));
  EXPECT_EQ(Runs(), (std::vector<Argv>{kStandbyB, Locate("DUMMY_START"), kStandbyB, Locate("DUMMY_START"),
                                       Locate("CHECKPOINT_LAST"), Locate("CONF_SYNC"), kStandbyB, Locate("DUMMY_START"),
                                       Locate("CHECKPOINT_LAST"), Locate("CONF_SYNC"), Locate("DRBD"),
                                       Locate("INFO_SET"), kFailedOpsQueryA}));
  EXPECT_THAT(Sleeps(), ElementsAre(1u, 1u));
}

// The one reply repeats, so each test stops at its first question, DUMMY_START. 602 tests have 601
// one-second sleeps between them and none after the last. The 603rd run of crm is the clearstate.
TEST_F(StandbyTest, ANodeNeverEmptiedTimesOutAfter602TestsAndLeavesTheMarker) {
  MakeDir("/var/lib/ha");
  InstallFakeTool(kPathCrmResource).Reply(RunningOn("nodeB"));
  EXPECT_EQ(0, HACrmStandby(NODE_TYPE_REMOTE));

  const std::vector<Argv> crm = Runs({kPathCrm});
  ASSERT_EQ(603u, crm.size());
  EXPECT_EQ(std::vector<Argv>(602, kStandbyB), std::vector<Argv>(crm.begin(), crm.end() - 1));
  EXPECT_EQ((Argv{"/usr/bin/crm", "-F", "node", "clearstate", "nodeB"}), crm.back());
  EXPECT_EQ(std::vector<Argv>(602, Locate("DUMMY_START")), Runs({kPathCrmResource}));
  EXPECT_THAT(Runs({kPathCibadmin}), IsEmpty()) << "no failed-operation test after a timeout";
  EXPECT_EQ(std::vector<unsigned>(601, 1u), Sleeps());
  EXPECT_TRUE(Exists("/var/lib/ha/ha_standby_failed-nodeB"));
  EXPECT_EQ("", ReadFile("/var/lib/ha/ha_standby_failed-nodeB"));
  EXPECT_THAT(CrmMessages(), ElementsAre("HACrmStandby 2", "crm standby timeout (host: nodeB)"));
  EXPECT_TRUE(Logged(LOG_ERR, "crm standby timeout (host: nodeB)"));
}

TEST_F(StandbyTest, AFailedOperationOnTheLocalNodeFailsTheStandbyOfEitherNode) {
  InstallFakeTool(kPathCrmResource).Reply("");
  // Reset drops the no-match script from SetUp. Exit status 0 means the query matched, so the
  // standby answers 0 although the node is empty.
  InstallFakeTool(kPathCibadmin).Reset().Reply("", 0);  // a fail count for nodeA
  EXPECT_EQ(0, HACrmStandby(NODE_TYPE_REMOTE));
  EXPECT_EQ(0, HACrmStandby(NODE_TYPE_LOCAL));
  EXPECT_EQ((std::vector<Argv>{kFailedOpsQueryA, kFailedOpsQueryA}), Runs({kPathCibadmin}));
  EXPECT_EQ(2, LogCount(LOG_ERR, "Local has failed CRM operation"));
}

// Without host1 the remote node has no name to give to crm, so the answer is 0 before any command
// or log line. HACrmOnline answers 1 in the same case.
TEST_F(StandbyTest, ANodeWithoutAHostNameIsNotTouched) {
  WriteHaConf({{"host0", "nodeA"}});
  InstallFakeTool(kPathCrmResource);
  EXPECT_EQ(0, HACrmStandby(NODE_TYPE_REMOTE));
  EXPECT_THAT(Runs(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

TEST_F(StandbyTest, AHostNameWithASlashPutsNoMarkerOutsideItsFolder) {
  WriteHaConf({{"host0", "nodeA"}, {"host1", "../x"}});
  MakeDir("/var/lib/ha");
  // The replies name ../x itself, so the node never empties and the standby reaches its timeout,
  // where the marker is due. The name is refused there with EINVAL, and the timeout line is logged
  // all the same.
  InstallFakeTool(kPathCrmResource).Reply(RunningOn("../x"));
  EXPECT_EQ(0, HACrmStandby(NODE_TYPE_REMOTE));
  EXPECT_FALSE(Exists("/var/lib/x"));
  EXPECT_THAT(ListDir("/var/lib/ha"), IsEmpty());
  EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
  EXPECT_TRUE(Logged(LOG_ERR, "crm standby timeout (host: ../x)"));
}

// ---- online ----

class OnlineTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    InstallFakeTool(kPathCrm);
  }
  // Sent once, ahead of the first online command; later passes repeat kOnline alone.
  const Argv kClear = {"/usr/bin/crm", "-F", "node", "clearstate", "nodeB"};
  const Argv kOnline = {"/usr/bin/crm", "node", "online", "nodeB"};
  static constexpr char kOn[] = "nodeA: ONLINE\nnodeB: ONLINE\n";
  static constexpr char kOff[] = "nodeA: ONLINE\nnodeB: OFFLINE\n";
};

TEST_F(OnlineTest, ANodeThatCountsAsOnlineAlreadyIsLeftAlone) {
  struct {
    const char *label;
    const char *report;
  } cases[] = {{"online", kOn}, {"unknown: not listed", "nodeA: ONLINE\n"}, {"none: stack down", kOn}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Done in the last case only, so the two before it still run with the stack up.
    if (std::string(c.label) == "none: stack down") Remove(kPathPacemakerPid);
    Monitor(c.report);
    ClearLogs();
    EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
    EXPECT_THAT(Runs({kPathCrm}), IsEmpty());
    EXPECT_THAT(CrmMessages(), ElementsAre("Remote node is online"));
    EXPECT_THAT(Sleeps(), IsEmpty());
  }
}

// The monitor says off, on, on. One online report is not enough: a second one, ten seconds later,
// has to agree.
TEST_F(OnlineTest, AnOfflineNodeThatComesOnlineIsConfirmedAfterTenSeconds) {
  Monitor(kOff).Reply(kOn);
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
  EXPECT_EQ((std::vector<Argv>{kClear, kOnline}), Runs({kPathCrm}));
  EXPECT_EQ(3u, Runs({kPathCrmMon}).size()) << "the first test, then the first pass and its confirmation";
  EXPECT_THAT(Sleeps(), ElementsAre(10u));
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// A node missing from the report counts as online here too, and unlike a listed one it needs no
// confirmation, hence no sleep.
TEST_F(OnlineTest, ANodeThatLeavesTheReportEndsTheWaitAtOnce) {
  Monitor(kOff).Reply("nodeA: ONLINE\n");
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
  EXPECT_EQ((std::vector<Argv>{kClear, kOnline}), Runs({kPathCrm}));
  EXPECT_THAT(Sleeps(), IsEmpty());
}

// Five passes have four sleeps between them. The number in the timeout line follows the last
// report: 6 for OFFLINE here, 4 for ONLINE STANDBY in the next test.
TEST_F(OnlineTest, ANodeThatStaysOfflineGetsFivePassesAndTheTimeoutLine) {
  Monitor(kOff);
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
  EXPECT_EQ((std::vector<Argv>{kClear, kOnline, kOnline, kOnline, kOnline, kOnline}), Runs({kPathCrm}));
  EXPECT_THAT(Sleeps(), ElementsAre(10u, 10u, 10u, 10u));
  EXPECT_THAT(CrmMessages(), ElementsAre("node online timeout: 6"));
  EXPECT_TRUE(Logged(LOG_ERR, "node online timeout: 6"));
}

// Each of the five passes reads two reports, online and then offline at the confirmation. That
// gives nine sleeps: five before a confirmation and four between passes. Retries count from 0, so
// the fourth is "retry: 3"; its extra command makes six online commands for five passes.
TEST_F(OnlineTest, AnOnlineThatIsNotConfirmedIsRetriedAndTheFourthRetryAsksTwice) {
  FakeTool &mon = Monitor(kOff);
  for (int pass = 0; pass < 5; ++pass) mon.Reply(kOn).Reply(kOff);  // online, gone at the confirmation
  mon.Reply("nodeA: ONLINE\nnodeB: ONLINE STANDBY\n");              // read for the timeout line
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
  EXPECT_EQ((std::vector<Argv>{kClear, kOnline, kOnline, kOnline, kOnline, kOnline, kOnline}), Runs({kPathCrm}));
  EXPECT_EQ(std::vector<unsigned>(9, 10u), Sleeps());
  EXPECT_THAT(CrmMessages(), ElementsAre("node online retry: 0", "node online retry: 1", "node online retry: 2",
                                         "node online retry: 3", "node online retry: 4", "node online timeout: 4"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "node online retry: 3"));
}

TEST_F(OnlineTest, ANodeWithoutAHostNameAnswersOneWithoutATool) {
  WriteHaConf({{"host0", "nodeA"}});
  Monitor(kOff);
  EXPECT_EQ(1, HACrmOnline(NODE_TYPE_REMOTE));
  EXPECT_THAT(Runs(), IsEmpty());
}

// ---- the start-up wait ----

class WaitCrmDoneTest : public PlacementTest {
 protected:
  // crm_resource --locate answering where DUMMY_END runs (nowhere when empty) and where
  // the replicated sets run (nodeA with their other instance on nodeB, or nowhere).
  void Placement(const std::string &dummyEnd, bool setsHere) {
    // The tool is called as --resource NAME --locate, so $2 is the resource. No output with exit
    // status 0 means it runs nowhere, as opposed to a failed query.
    const std::string end = dummyEnd.empty() ? "exit 0" : "echo \"resource DUMMY_END is running on: " + dummyEnd + "\"";
    const std::string sets = setsHere ? "echo \"resource $2 is running on: nodeA Master\"; "
                                        "echo \"resource $2 is running on: nodeB\""
                                      : "exit 0";
    InstallFakeTool(kPathCrmResource)
        .Reset()
        .RunShell("case \"$2\" in DUMMY_END) " + end + ";; *) " + sets + ";; esac");
  }
};

// DUMMY_END is asked about twice: once to end the first wait, which any node satisfies, and once
// to learn whether it runs on this node. If it does, the replicated sets are not asked about.
TEST_F(WaitCrmDoneTest, OnTheNodeWhereTheChainEndsItAnswersOneWithoutTheSecondWait) {
  Placement("nodeA", false);
  EXPECT_EQ(1, HAWaitCrmDone());
  EXPECT_EQ((std::vector<Argv>{Locate("DUMMY_END"), Locate("DUMMY_END")}), Runs());
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// Two empty answers cost a sleep each, the third ends the wait, and the fourth run is the question
// whether the chain ends here.
TEST_F(WaitCrmDoneTest, TheChainsEndIsPolledEveryThirtySeconds) {
  InstallFakeTool(kPathCrmResource).Reply("", 0, 2).Reply(RunningOn("nodeA"));
  EXPECT_EQ(1, HAWaitCrmDone());
  EXPECT_EQ(std::vector<Argv>(4, Locate("DUMMY_END")), Runs());
  EXPECT_THAT(Sleeps(), ElementsAre(30u, 30u));
}

TEST_F(WaitCrmDoneTest, WhereTheChainEndsElsewhereTheReplicatedSetsMustRunHere) {
  Placement("nodeB", true);
  EXPECT_EQ(1, HAWaitCrmDone());
  EXPECT_EQ(Runs(), (std::vector<Argv>{Locate("DUMMY_END"), Locate("DUMMY_END"), Locate("CONF_SYNC"),
                                       Locate("INFO_SET"), Locate("CHECKPOINT_LAST"), Locate("DRBD")}));
  EXPECT_THAT(Sleeps(), IsEmpty());
}

// The first wait polls 162 times with 161 sleeps; the 163rd query asks whether DUMMY_END is here.
// The second wait polls 12 times with 11 sleeps, and each poll stops at CONF_SYNC, the first set
// found missing. 172 sleeps of 30 seconds are 5160 seconds, or 86 minutes. The last log line is
// worded "Remote node" although HACrmOnline was called for this one.
TEST_F(WaitCrmDoneTest, NothingEverRunningTakesBothWaitsThenBringsThisNodeOnline) {
  Placement("", false);
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  EXPECT_EQ(0, HAWaitCrmDone());
  std::vector<Argv> expected(163, Locate("DUMMY_END"));
  expected.insert(expected.end(), 12, Locate("CONF_SYNC"));
  EXPECT_EQ(expected, Runs({kPathCrmResource}));
  EXPECT_EQ(std::vector<unsigned>(161 + 11, 30u), Sleeps()) << "about 86 minutes";
  EXPECT_THAT(CrmMessages(),
              ElementsAre("Timed out on checking DUMMY_END", "Timed out on checking all end, try to online again",
                          "Remote node is online"));
  EXPECT_EQ(1u, Runs({kPathCrmMon}).size()) << "HACrmOnline of this node";
}

TEST_F(WaitCrmDoneTest, WithoutThisNodesNameItAnswersZeroAtOnce) {
  WriteHaConf({{"drbd_ip0", "169.254.1.1"}});  // no host names at all
  InstallFakeTool(kPathCrmResource).Reply(RunningOn("nodeA"));
  EXPECT_EQ(0, HAWaitCrmDone());
  EXPECT_THAT(Runs(), IsEmpty());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get local hostname"));
}

// ---- failed operations and membership ----

struct NodeQueryCase {
  const char *label;
  int (*call)(_tag_NODE_TYPE_);
  const char *xpath;
  std::vector<std::string> messages;  // before the query
};

// GoogleTest finds this by its name and prints the label for a parameter in place of the raw bytes
// of the struct.
void PrintTo(const NodeQueryCase &c, std::ostream *os) { *os << c.label; }

class NodeQueryTest : public PlacementTest, public ::testing::WithParamInterface<NodeQueryCase> {};

// The first reply is a match (exit status 0) and the second is kCibNoMatch, so the same query
// answers 1 and then 0.
TEST_P(NodeQueryTest, AsksTheLocalCibAboutTheNodesHostName) {
  const NodeQueryCase &c = GetParam();
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", kCibNoMatch);
  EXPECT_EQ(1, c.call(NODE_TYPE_REMOTE));
  EXPECT_EQ(0, c.call(NODE_TYPE_REMOTE));
  const Argv query = {"/usr/bin/cibadmin", "--query", "--local", "--xpath", c.xpath};
  EXPECT_EQ((std::vector<Argv>{query, query}), Runs());
  std::vector<std::string> twice = c.messages;
  twice.insert(twice.end(), c.messages.begin(), c.messages.end());
  EXPECT_EQ(twice, CrmMessages());
}

TEST_P(NodeQueryTest, AnswersZeroWithoutAQueryForAMissingOrUnsafeHostName) {
  const NodeQueryCase &c = GetParam();
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  WriteHaConf({{"host0", "nodeA"}});
  EXPECT_EQ(0, c.call(NODE_TYPE_REMOTE));
  EXPECT_THAT(CrmMessages(), IsEmpty());
  // Pasted into the XPath, the quote and bracket would close the predicate and append a second
  // path. The name is refused with EINVAL before cibadmin runs, whereas a missing name is passed
  // over without a log line.
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB\"]|//*[\""}});
  // The second call has to see the name written just above, not the configuration the first call
  // worked with.
  Remove(kPathHaConfCache);
  EXPECT_EQ(0, c.call(NODE_TYPE_REMOTE));
  EXPECT_THAT(CrmMessages(), ElementsAre(strerror(EINVAL)));
  EXPECT_THAT(Runs(), IsEmpty());
}

// The labels become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Queries, NodeQueryTest,
    ::testing::Values(
        NodeQueryCase{"FailedOp",
                      HACrmHasFailedOp,
                      "//node_state[@uname=\"nodeB\"]//nvpair[contains(@id,\"fail-count\")]",
                      {"Query failed operations with XPath: //node_state[@uname=\"nodeB\"]//nvpair[contains(@id,"
                       "\"fail-count\")]"}},
        NodeQueryCase{"NodeExist",
                      HACrmIsNodeExist,
                      "//node[@uname=\"nodeB\"]",
                      {"HACrmIsNodeExist: 2", "Query node existence with XPath: //node[@uname=\"nodeB\"]"}}),
    [](const ::testing::TestParamInfo<NodeQueryCase> &info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kovaha::test
