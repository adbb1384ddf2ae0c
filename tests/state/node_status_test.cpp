// SPDX-License-Identifier: LGPL-2.1-or-later
// Node status from the cluster monitor, the pair's status, the status texts and a node's
// configured host name.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// HA enabled, both cluster daemons alive (this process stands in for them), this machine is
// nodeA, and the pair is nodeA (host0) and nodeB (host1).
class NodeStatusTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    BeNodeAOfRunningPair();
  }
  // One reply serves repeated runs: LocalAndRemoteFollowThisMachinesName calls this once and then
  // asks six times. The tool is returned so that a test can script it further.
  FakeTool &Monitor(const std::string &out, int exit_code = 0) {
    return InstallFakeTool(kPathCrmMon).Reset().Reply(out, exit_code);
  }
  // The count covers the whole test so far, so a test that expects zero has to check it before
  // asking a question that does run the monitor.
  size_t MonitorRuns() const { return ToolCalls(kPathCrmMon).size(); }
};

// ---- the monitor fold: one case per state-bit rule and per line rule ----

struct FoldCase {
  // The label becomes the last part of the test's name, so it must be unique in its table and hold
  // only characters GoogleTest accepts there, such as letters and digits.
  const char *label;
  // Held as std::string because two rows carry a NUL byte inside the text, which a plain C string
  // would cut short.
  std::string monitor;
  unsigned int bits;
  _tag_NODE_STATUS_ status;
  // Most rows look for nodeA. Two rows about long names configure 63 letters instead, the longest
  // name the field holds.
  const char *host0 = "nodeA";
};

// GoogleTest finds this overload by argument-dependent lookup and shows the label in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const FoldCase &c, std::ostream *os) { *os << c.label; }

class MonitorFoldTest : public NodeStatusTest, public ::testing::WithParamInterface<FoldCase> {};

// Each row checks the bits in the log line as well as the status, because different bits can give
// the same status: 0x8 and 0xa are both plain offline.
TEST_P(MonitorFoldTest, FoldsTheLinesOfHost0) {
  const FoldCase &c = GetParam();
  WriteHaConf({{"host0", c.host0}, {"host1", "nodeB"}});
  // In kAcrossBlocks nodeA's line starts at offset 4091, so the first 4096-byte block ends right
  // after the name. STANDBY starts at 8189, so the second block ends after its STA. Both words
  // must still count: 0x4 + 0x10 = 0x14.
  Monitor(c.monitor);
  EXPECT_EQ(c.status, HANodeStatusGet(NODE_TYPE_HOST0));
  char expected[64];
  // The 3 is the number of NODE_TYPE_HOST0; other tests here show 1 for local, 2 for remote and 4
  // for host1.
  snprintf(expected, sizeof expected, "node:3. crmst:0x%x", c.bits);
  EXPECT_TRUE(Logged(LOG_INFO, expected));
  EXPECT_EQ(1u, MonitorRuns());
}

const std::string kLongName(64, 'a');  // one byte more than the name field holds
// The second line begins with a NUL and ends the reading, so nodeA's line after it is not seen.
// The escape stops before the x, which is no octal digit.
constexpr char kNulLine[] = "nodeB: ONLINE\n\0x\nnodeA: ONLINE\n";
// OFFLINE stands behind the NUL and must not add 0x8, so the row expects 0x4 alone. The rows pass
// sizeof minus one, which keeps the inner NUL and drops only the closing one.
constexpr char kNulAfterTheWords[] = "nodeA: ONLINE\0 OFFLINE\n";
// The monitor's output is read 4096 bytes at a time: this pushes nodeA's line across the
// end of the first block, and a word across the end of the second.
const std::string kAcrossBlocks = std::string(4090, 'x') + "\nnodeA: ONLINE" + std::string(4085, ' ') + "STANDBY\n";

// Each state word sets one bit: UNCLEAN 0x2, ONLINE 0x4, OFFLINE 0x8, STANDBY 0x10, ONFAIL 0x20,
// PENDING 0x40. ONLINE ONFAIL OFFLINE is thus 0x4 + 0x20 + 0x8 = 0x2c, and ONFAIL makes it an
// error whatever else is set. OFFLINE comes next: alone or with UNCLEAN it is offline, with ONLINE
// or STANDBY a warning. ONLINE alone is online, with UNCLEAN, STANDBY or PENDING a warning.
// STANDBY by itself stays unknown.
INSTANTIATE_TEST_SUITE_P(
    Lines, MonitorFoldTest,
    ::testing::Values(
        FoldCase{"OnlineAlone", "nodeA: ONLINE\n", 0x4, NODE_STATUS_ONLINE},
        FoldCase{"OnfailWins", "nodeA: ONLINE ONFAIL OFFLINE\n", 0x2c, NODE_STATUS_ERROR},
        FoldCase{"OfflineAlone", "nodeA: OFFLINE\n", 0x8, NODE_STATUS_OFFLINE},
        FoldCase{"OfflineUnclean", "nodeA: OFFLINE UNCLEAN\n", 0xa, NODE_STATUS_OFFLINE},
        FoldCase{"OfflineStandby", "nodeA: OFFLINE STANDBY\n", 0x18, NODE_STATUS_WARNING_OFFLINE},
        FoldCase{"OnlineAndOffline", "nodeA: ONLINE OFFLINE\n", 0xc, NODE_STATUS_WARNING_OFFLINE},
        FoldCase{"StandbyWithoutOnline", "nodeA: STANDBY\n", 0x10, NODE_STATUS_UNKNOWN},
        FoldCase{"OnlineStandby", "nodeA: ONLINE STANDBY\n", 0x14, NODE_STATUS_WARNING_ONLINE},
        FoldCase{"OnlineUnclean", "nodeA: ONLINE UNCLEAN\n", 0x6, NODE_STATUS_WARNING_ONLINE},
        FoldCase{"LinesAccumulate", "nodeA: ONLINE\nnodeB: OFFLINE\nnodeA: PENDING\n", 0x44,
                 NODE_STATUS_WARNING_ONLINE},
        FoldCase{"WordsAnywhereAfterTheName", "nodeA: xONLINEx\n", 0x4, NODE_STATUS_ONLINE},
        FoldCase{"WordsAtEveryOffset", "nodeA: aONLINE bbOFFLINE cccPENDING dddd eeeeeSTANDBYUNCLEAN\n", 0x5e,
                 NODE_STATUS_WARNING_OFFLINE},
        FoldCase{"LastLineWithoutNewline", "nodeA: ONLINE", 0x4, NODE_STATUS_ONLINE},
        FoldCase{"NotListed", "nodeB: ONLINE\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"NoStateWord", "nodeA: running\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"LowerCaseWords", "nodeA: online\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"BlankBeforeTheColon", "nodeA : ONLINE\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"NoColon", "nodeA ONLINE\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"NameIsTheTextBeforeTheFirstColon", "nodeA:x: ONLINE\nx:nodeA: ONLINE\n", 0x4, NODE_STATUS_ONLINE},
        FoldCase{"ColonLineStopsTheReading", "nodeB: ONLINE\n: ONLINE\nnodeA: ONLINE\n", 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"NothingPastANulInTheLine", std::string(kNulAfterTheWords, sizeof kNulAfterTheWords - 1), 0x4,
                 NODE_STATUS_ONLINE},
        FoldCase{"LinesAcrossReadBlocks", kAcrossBlocks, 0x14, NODE_STATUS_WARNING_ONLINE},
        FoldCase{"NulLineStopsTheReading", std::string(kNulLine, sizeof kNulLine - 1), 0x0, NODE_STATUS_UNKNOWN},
        FoldCase{"NameFillingTheField", std::string(63, 'a') + ": ONLINE\n", 0x4, NODE_STATUS_ONLINE,
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        // Cut to the field, this name would equal the configured 63-character one.
        FoldCase{"NameLongerThanTheField", kLongName + ": ONLINE\n", 0x0, NODE_STATUS_UNKNOWN,
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        FoldCase{"LongNameLineIsOnlySkipped", kLongName + ": OFFLINE\nnodeA: ONLINE\n", 0x4, NODE_STATUS_ONLINE}),
    [](const ::testing::TestParamInfo<FoldCase> &info) { return std::string(info.param.label); });

TEST_F(NodeStatusTest, RunsTheMonitorOnceWithItsTwoArguments) {
  Monitor("nodeA: ONLINE\n");
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_HOST0));
  std::vector<ToolCall> calls = ToolCalls(kPathCrmMon);
  ASSERT_EQ(1u, calls.size());
  // With -1 crm_mon prints the status once and exits. The library needs that, because it waits for
  // the process to end before it answers.
  EXPECT_THAT(calls[0].argv, ElementsAre(Path(kPathCrmMon), "-1", "-S"));
}

TEST_F(NodeStatusTest, WhatTheMonitorPrintedCountsWhateverItsExitStatus) {
  Monitor("nodeA: ONLINE\n", 1);
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_HOST0));
  // No reply is queued before the kill, so there is no line to fold and the answer is unknown.
  InstallFakeTool(kPathCrmMon).Reset().Die(SIGKILL);
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(NODE_TYPE_HOST0));
}

// A monitor that does not end is killed by its pid at its bound, and what it printed by
// then does not count.
TEST_F(NodeStatusTest, AMonitorThatNeverEndsIsKilledAtItsBound) {
  // The shell writes its own pid here, and exec keeps that pid for the sleep, so the number names
  // the very process that has to be killed.
  const std::string pidFile = Path("/tmp/monitor.pid");
  // The scripts differ in where the library could hang: in reads that always find data, in a read
  // that finds none, and in the wait for the process once the reading is over.
  const struct {
    const char *what;
    std::string script;
  } cases[] = {
      {"printing for ever", "echo $$ > " + pidFile + "; while :; do echo 'nodeA: ONLINE'; done"},
      {"silent for ever", "echo $$ > " + pidFile + "; echo 'nodeA: ONLINE'; exec /bin/sleep 100000"},
      {"silent for ever after the line that ends the reading",
       "echo $$ > " + pidFile + "; echo 'nodeA: ONLINE'; echo ':'; exec /bin/sleep 100000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogs();
    InstallFakeTool(kPathCrmMon).Reset().RunShell(c.script);
    // Each script prints nodeA: ONLINE, yet the text is discarded because the monitor had to be
    // killed at its bound. A monitor that merely exits with 1 keeps its text.
    EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(NODE_TYPE_HOST0));
    const pid_t monitor = static_cast<pid_t>(std::stol(ReadFile("/tmp/monitor.pid")));
    EXPECT_TRUE(
        Logged(LOG_ERR, Path(kPathCrmMon) + " still running after 30 s, killed (pid " + std::to_string(monitor) + ")"));
    // Signal 0 sends nothing and only asks whether the pid exists. A killed child that nobody
    // waited for would still be found as a zombie, so -1 shows that it was reaped too.
    EXPECT_EQ(-1, kill(monitor, 0)) << "the monitor still runs";  // killed and reaped
  }
}

TEST_F(NodeStatusTest, AMonitorThatCannotStartIsLoggedAndGivesUnknown) {
  // No crm_mon in the sandbox.
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(NODE_TYPE_HOST0));
  EXPECT_TRUE(Logged(LOG_ERR, "KVLIBPopen: No such file or directory"));
  // A failed start still goes through the fold, with no lines and therefore no bits.
  EXPECT_TRUE(Logged(LOG_INFO, "node:3. crmst:0x0"));
}

// ---- choosing the node ----

TEST_F(NodeStatusTest, LocalAndRemoteFollowThisMachinesName) {
  Monitor("nodeA: ONLINE\nnodeB: OFFLINE\n");
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_STATUS_OFFLINE, HANodeStatusGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_HOST0));
  EXPECT_EQ(NODE_STATUS_OFFLINE, HANodeStatusGet(NODE_TYPE_HOST1));
  EXPECT_TRUE(Logged(LOG_INFO, "node:1. crmst:0x4"));
  EXPECT_TRUE(Logged(LOG_INFO, "node:2. crmst:0x8"));

  // Only the machine's name changes, not the pair: local now resolves to host1 and remote to
  // host0, so the two answers swap.
  SetOwnHostname("nodeB");
  EXPECT_EQ(NODE_STATUS_OFFLINE, HANodeStatusGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(6u, MonitorRuns()) << "one run per question, nothing cached";
}

TEST_F(NodeStatusTest, ThisMachineNamedByNeitherHostHasNoLocalOrRemote) {
  SetOwnHostname("nodeC");
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(NODE_TYPE_REMOTE));
  EXPECT_TRUE(Logged(LOG_INFO, "Failed to check node 1"));
  EXPECT_TRUE(Logged(LOG_INFO, "Failed to check node 2"));
  // Checked before the two questions below, which name their host directly and do run the monitor.
  EXPECT_EQ(0u, MonitorRuns());
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_HOST0));
  EXPECT_EQ(NODE_STATUS_ONLINE, HANodeStatusGet(NODE_TYPE_HOST1));
}

// This machine is nodeA, so remote means host1, which has no name here. The answer is none, not
// the unknown given to a named host that the monitor does not list.
TEST_F(NodeStatusTest, AHostWithoutAConfiguredNameIsNoneWithoutAMonitorRun) {
  WriteHaConf({{"host0", "nodeA"}});
  Monitor("nodeA: ONLINE\n");
  EXPECT_EQ(NODE_STATUS_NONE, HANodeStatusGet(NODE_TYPE_HOST1));
  EXPECT_EQ(NODE_STATUS_NONE, HANodeStatusGet(NODE_TYPE_REMOTE));
  EXPECT_EQ(0u, MonitorRuns());
}

// The valid types run from 1 to 4, so 0 and 5 are the nearest values outside on either side.
TEST_F(NodeStatusTest, NodeTypesOutsideTheTable) {
  Monitor("nodeA: ONLINE\n");
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(static_cast<_tag_NODE_TYPE_>(0)));
  EXPECT_EQ(NODE_STATUS_UNKNOWN, HANodeStatusGet(static_cast<_tag_NODE_TYPE_>(5)));
  EXPECT_EQ(0u, MonitorRuns());
}

// HA disabled or the cluster stack down: the monitor is never asked.
TEST_F(NodeStatusTest, WithoutTheClusterLocalAndHost0AreStandaloneTheOthersNone) {
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  // The order matters: the fixture starts with HA enabled, the first pass takes that away, and its
  // last lines bring it back so that the second pass lacks only the pacemaker daemon.
  for (bool haEnabled : {false, true}) {
    SCOPED_TRACE(haEnabled ? "stack down" : "HA not enabled");
    if (haEnabled) {
      Remove(kPathPacemakerPid);
    } else {
      Remove(kPathHaRunning);
    }
    EXPECT_EQ(NODE_STATUS_STANDALONE, HANodeStatusGet(NODE_TYPE_LOCAL));
    EXPECT_EQ(NODE_STATUS_STANDALONE, HANodeStatusGet(NODE_TYPE_HOST0));
    EXPECT_EQ(NODE_STATUS_NONE, HANodeStatusGet(NODE_TYPE_REMOTE));
    EXPECT_EQ(NODE_STATUS_NONE, HANodeStatusGet(NODE_TYPE_HOST1));
    // Without the cluster a type outside the table gives none, while a running cluster gives
    // unknown for the same value.
    EXPECT_EQ(NODE_STATUS_NONE, HANodeStatusGet(static_cast<_tag_NODE_TYPE_>(5)));
    EXPECT_EQ(HA_STATUS_STANDALONE, HAStatusGet());
    if (!haEnabled) {
      // This marker caches the negative answer, so it has to go before HA is enabled again.
      Remove(kPathHaNotRunning);
      EnableHa();
    }
  }
  EXPECT_EQ(0u, MonitorRuns());
}

// ---- the pair's status: one case per row that a running cluster can reach ----

struct PairCase {
  const char *label;
  const char *host0;
  const char *host1;
  const char *monitor;
  int status;
  // One run for each host that has a name. A host with an empty name is none without asking, so
  // NoNames expects 0.
  size_t monitorRuns;
};

void PrintTo(const PairCase &c, std::ostream *os) { *os << c.label; }

class PairStatusTest : public NodeStatusTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairStatusTest, CombinesHost0AndHost1) {
  const PairCase &c = GetParam();
  WriteHaConf({{"host0", c.host0}, {"host1", c.host1}});
  Monitor(c.monitor);
  EXPECT_EQ(c.status, HAStatusGet());
  EXPECT_EQ(c.monitorRuns, MonitorRuns());
}

// An error on either host makes the pair an error, even beside an offline host. One host online
// and the other none is a single node, and both online is normal. The remaining rows give a
// warning, including the one where neither host has a name.
INSTANTIATE_TEST_SUITE_P(
    Rows, PairStatusTest,
    ::testing::Values(
        PairCase{"BothOnline", "nodeA", "nodeB", "nodeA: ONLINE\nnodeB: ONLINE\n", HA_STATUS_NORMAL, 2},
        PairCase{"Host0OnlineHost1Error", "nodeA", "nodeB", "nodeA: ONLINE\nnodeB: ONLINE ONFAIL\n", HA_STATUS_ERROR,
                 2},
        PairCase{"Host0OnlineHost1None", "nodeA", "", "nodeA: ONLINE\n", HA_STATUS_SINGLE_NODE, 1},
        PairCase{"Host0OnlineHost1Offline", "nodeA", "nodeB", "nodeA: ONLINE\nnodeB: OFFLINE\n", HA_STATUS_WARNING, 2},
        PairCase{"Host0OnlineHost1WarningOnline", "nodeA", "nodeB", "nodeA: ONLINE\nnodeB: ONLINE STANDBY\n",
                 HA_STATUS_WARNING, 2},
        PairCase{"Host0ErrorHost1Online", "nodeA", "nodeB", "nodeA: ONFAIL\nnodeB: ONLINE\n", HA_STATUS_ERROR, 2},
        PairCase{"Host0OfflineHost1Error", "nodeA", "nodeB", "nodeA: OFFLINE\nnodeB: ONFAIL\n", HA_STATUS_ERROR, 2},
        PairCase{"Host0NoneHost1Online", "", "nodeB", "nodeB: ONLINE\n", HA_STATUS_SINGLE_NODE, 1},
        PairCase{"Host0WarningOnlineHost1Online", "nodeA", "nodeB", "nodeA: ONLINE PENDING\nnodeB: ONLINE\n",
                 HA_STATUS_WARNING, 2},
        PairCase{"Host0OnlineWithoutTheOtherListed", "nodeA", "nodeB", "nodeA: ONLINE\n", HA_STATUS_WARNING, 2},
        PairCase{"NeitherListed", "nodeA", "nodeB", "", HA_STATUS_WARNING, 2},
        PairCase{"NoNames", "", "", "nodeA: ONLINE\n", HA_STATUS_WARNING, 0}),
    [](const ::testing::TestParamInfo<PairCase> &info) { return std::string(info.param.label); });

TEST_F(NodeStatusTest, ThePairStatusAsksHost0First) {
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  EXPECT_EQ(HA_STATUS_NORMAL, HAStatusGet());
  // The exact list proves the order as well as the count: host0 logs as node 3, host1 as node 4.
  EXPECT_THAT(LogMessages(), ElementsAre("node:3. crmst:0x4", "node:4. crmst:0x4"));
}

// ---- texts and names ----

TEST(NodeStatusStrTest, EveryValueHasItsTextAndOthersAreUnknown) {
  // The position in this array is the numeric value of the status, so a new or moved enum value
  // needs the same change here.
  const char *const texts[] = {"unknown",        "standalone",      "none",    "online",
                               "warning_online", "warning_offline", "offline", "error"};
  for (int v = 0; v <= 7; ++v) EXPECT_STREQ(texts[v], HANodeStatusStr(static_cast<_tag_NODE_STATUS_>(v))) << v;
  EXPECT_STREQ("unknown", HANodeStatusStr(static_cast<_tag_NODE_STATUS_>(8)));
  EXPECT_STREQ("unknown", HANodeStatusStr(static_cast<_tag_NODE_STATUS_>(-1)));
}

TEST_F(NodeStatusTest, HostNameOfEachNodeType) {
  const struct {
    _tag_NODE_TYPE_ node;
    const char *name;
  } cases[] = {
      {NODE_TYPE_LOCAL, "nodeA"}, {NODE_TYPE_REMOTE, "nodeB"}, {NODE_TYPE_HOST0, "nodeA"}, {NODE_TYPE_HOST1, "nodeB"}};
  for (const auto &c : cases) {
    char buf[64] = {0};
    EXPECT_EQ(1, HAGetNodeHostName(c.node, buf, sizeof buf)) << c.node;
    EXPECT_STREQ(c.name, buf);
  }
  // The names come from the configuration alone, so no tool at all may have run.
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

TEST_F(NodeStatusTest, HostNameOfANodeTypeOutsideTheTableIsRefused) {
  // The marker text shows that a refused call leaves the caller's buffer as it was.
  char buf[64] = "untouched";
  EXPECT_EQ(0, HAGetNodeHostName(static_cast<_tag_NODE_TYPE_>(5), buf, sizeof buf));
  EXPECT_STREQ("untouched", buf);
  EXPECT_TRUE(Logged(LOG_ERR, "Invalid argument"));
}

TEST_F(NodeStatusTest, AnEmptyOrUnreadableHostNameGivesZero) {
  WriteHaConf({{"host0", "nodeA"}, {"host1", ""}});
  char buf[64] = {0};
  EXPECT_EQ(0, HAGetNodeHostName(NODE_TYPE_HOST1, buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_DEBUG, "Failed to get host"));
  // The second half expects the same message, so the first one must be cleared or it would satisfy
  // that check too.
  ClearLogs();
  Remove(kPathHaConf);
  EXPECT_EQ(0, HAGetNodeHostName(NODE_TYPE_HOST0, buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_DEBUG, "Failed to get host"));
}

}  // namespace
}  // namespace kovaha::test
