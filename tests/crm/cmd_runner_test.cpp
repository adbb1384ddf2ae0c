// SPDX-License-Identifier: LGPL-2.1-or-later
// The command runner and its CIB predicates, constraint ids, the service-IP agent run and
// the is-managed switch, against fake tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Commands of the clean-up, to run through the runner.
const CrmArgv kDeleteDrbdIsManaged = {kPathCrmResource, "--resource", "DRBD", "--delete-parameter", "is-managed", "--meta"};
const CrmArgv kDeleteDrbdTargetRole = {kPathCrmResource, "--resource",  "DRBD",
                                       "--delete-parameter", "target-role", "--meta"};
const CrmArgv kDeleteStandbyConstraint = {kPathCrm, "configure", "delete", "cli-standby-DUMMY_START"};

class CmdRunnerTest : public SandboxTest {
 protected:
  // The tools' runs in order, each named by the fixed path it was installed at.
  std::vector<std::string> RunOrder() const {
    std::vector<std::string> order;
    for (const ToolCall &call : ToolCalls()) order.push_back(call.tool);
    return order;
  }
};

// ---- the runner ----

TEST_F(CmdRunnerTest, APredicateThatAlreadyHoldsStillSeesTheCommandRunOnce) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch);  // no is-managed=false: managed
  EXPECT_EQ(1, CrmExecAndWait("DRBD", CrmIsResourceManaged, 1, kDeleteDrbdIsManaged));
  EXPECT_THAT(RunOrder(), ElementsAre(kPathCrmResource, kPathCibadmin));
  EXPECT_THAT(ToolCalls(kPathCrmResource)[0].argv,
              ElementsAre("/usr/bin/crm_resource", "--resource", "DRBD", "--delete-parameter", "is-managed", "--meta"));
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(CmdRunnerTest, APredicateThatNeverHoldsGivesFiveRunsFourSleepsAndTheTimeoutLine) {
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathCibadmin).Reply("", 0);  // the constraint is always there
  EXPECT_EQ(0, CrmExecAndWait("cli-standby-DUMMY_START", CrmHasLocation, 0, kDeleteStandbyConstraint));
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back(kPathCrm);
    expected.push_back(kPathCibadmin);
  }
  EXPECT_EQ(expected, RunOrder());
  EXPECT_THAT(Sleeps(), ElementsAre(3u, 3u, 3u, 3u));
  EXPECT_THAT(LogMessages(), ElementsAre("check cli-standby-DUMMY_START timeout"));
  EXPECT_TRUE(Logged(LOG_ERR, "check cli-standby-DUMMY_START timeout"));
  EXPECT_EQ("libcrm", Logs()[0].unit);
}

TEST_F(CmdRunnerTest, StopsAtTheFirstTestThatGivesTheExpectedAnswer) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch, 2).Reply("", 0);
  EXPECT_EQ(1, CrmExecAndWait("DRBD", CrmHasTargetRole, 1, kDeleteDrbdTargetRole));
  EXPECT_EQ(3u, ToolCalls(kPathCrmResource).size());
  EXPECT_THAT(Sleeps(), ElementsAre(3u, 3u));
}

// ---- the predicates: their one query, and their answers ----

struct PredicateCase {
  const char *label;
  CrmCheck check;
  const char *name;
  const char *xpath;
  int onMatch;    // cibadmin exits 0
  int onNoMatch;  // cibadmin selects nothing
  int onFailure;  // cibadmin dies
};

void PrintTo(const PredicateCase &c, std::ostream *os) { *os << c.label; }

class PredicateTest : public CmdRunnerTest, public ::testing::WithParamInterface<PredicateCase> {};

TEST_P(PredicateTest, RunsOneQueryOfTheCibAndReadsItsExitStatus) {
  const PredicateCase &c = GetParam();
  FakeTool &cibadmin = InstallFakeTool(kPathCibadmin);
  cibadmin.Reply("", 0).Reply("", kCibNoMatch).Die(SIGKILL);
  EXPECT_EQ(c.onMatch, c.check(c.name));
  EXPECT_EQ(c.onNoMatch, c.check(c.name));
  EXPECT_EQ(c.onFailure, c.check(c.name));
  std::vector<ToolCall> calls = ToolCalls(kPathCibadmin);
  ASSERT_EQ(3u, calls.size());
  for (const ToolCall &call : calls) EXPECT_THAT(call.argv, ElementsAre("/usr/bin/cibadmin", "-Ql", "--xpath", c.xpath));
  Remove(kPathCibadmin);
  EXPECT_EQ(c.onFailure, c.check(c.name)) << "no cibadmin at all";
}

INSTANTIATE_TEST_SUITE_P(
    Predicates, PredicateTest,
    ::testing::Values(
        PredicateCase{"IsResourceManaged", CrmIsResourceManaged, "IP",
                      "//nvpair[@id=\"IP-meta_attributes-is-managed\" and @name=\"is-managed\" and @value=\"false\"]",
                      0, 1, 1},
        PredicateCase{"HasTargetRole", CrmHasTargetRole, "INFO_SET",
                      "//nvpair[@id=\"INFO_SET-meta_attributes-target-role\" and @name=\"target-role\"]", 1, 0, 0},
        PredicateCase{"HasLocation", CrmHasLocation, "RULE_SB_nodeB", "//rsc_location[@id='RULE_SB_nodeB']", 1, 0, 0}),
    [](const ::testing::TestParamInfo<PredicateCase> &info) { return std::string(info.param.label); });

TEST_F(CmdRunnerTest, ANameThatWouldChangeTheExpressionIsRefusedWithoutAQuery) {
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(1, CrmIsResourceManaged("IP\" or @id=\"x")) << "refused reads as a failed query: managed";
  EXPECT_EQ(0, CrmHasTargetRole("DRBD\"]|//*[\""));
  EXPECT_EQ(0, CrmHasLocation("x'] | //rsc_location[@id='y"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_EQ(3, LogCount(LOG_ERR, "Invalid argument"));
}

// ---- constraint ids ----

TEST(ConstraintIdTest, EachKindHasItsId) {
  const struct {
    int type;
    const char *id;
  } cases[] = {{0, "RULE_SYNC_DONE"}, {1, "RULE_SPACE_SYNC"}, {2, "RULE_SERV_FAIL"},    {3, "RULE_MEMSIZE"},
               {4, "RULE_PING_SERVER"}, {5, "RULE_SB_nodeB"}, {6, "RULE_VER_MISMATCH"}};
  for (const auto &c : cases) {
    char id[kCrmTextSize];
    memset(id, 'x', sizeof id);
    EXPECT_EQ(1, CrmConstraintIdGet(id, static_cast<CRM_CONSTRAINT_TYPE>(c.type), "nodeB")) << c.type;
    EXPECT_STREQ(c.id, id);
  }
  char id[kCrmTextSize] = {0};
  EXPECT_EQ(1, CrmConstraintIdGet(id, CRM_CONSTRAINT_MEMSIZE, nullptr)) << "only the SB kind needs a host";
}

TEST(ConstraintIdTest, NoIdLeavesTheBufferUntouched) {
  const std::string longHost(kCrmTextSize - 8, 'h');  // "RULE_SB_" and this do not fit
  const struct {
    const char *label;
    int type;
    const char *host;
  } cases[] = {{"SbWithoutHost", CRM_CONSTRAINT_SB, nullptr},
               {"KindSeven", 7, "nodeB"},
               {"KindMinusOne", -1, "nodeB"},
               {"HostThatWouldChangeTheXml", CRM_CONSTRAINT_SB, "nodeB\"/><x y=\""},
               {"IdLongerThanTheBuffer", CRM_CONSTRAINT_SB, longHost.c_str()}};
  for (const auto &c : cases) {
    char id[kCrmTextSize] = "untouched";
    EXPECT_EQ(0, CrmConstraintIdGet(id, static_cast<CRM_CONSTRAINT_TYPE>(c.type), c.host)) << c.label;
    EXPECT_STREQ("untouched", id) << c.label;
  }
}

// ---- the service-IP agent, past the resource manager ----

TEST_F(CmdRunnerTest, TheAgentGetsOnlyItsWordAndOcfRoot) {
  InstallFakeTool(kPathIpAgent);
  EXPECT_EQ(1, CrmRunIPAgent(FALSE));
  EXPECT_EQ(1, CrmRunIPAgent(TRUE));
  std::vector<ToolCall> calls = ToolCalls(kPathIpAgent);
  ASSERT_EQ(2u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre(kPathIpAgent, "start"));
  EXPECT_THAT(calls[1].argv, ElementsAre(kPathIpAgent, "stop"));
  for (const ToolCall &call : calls) EXPECT_THAT(call.env, ElementsAre("OCF_ROOT=/lib/ocf"));
}

TEST_F(CmdRunnerTest, TheAgentStartsCleanWhateverTheCallerBlockedIgnoredOrReads) {
  // Its environment holds only OCF_ROOT, so the script names its programs by path. glibc's
  // posix_spawn leaves its own two internal signals (32 and 33) ignored in every child.
  InstallFakeTool(kPathIpAgent)
      .RunShell(
          "status=/proc/$$/status; "
          "[ $((0x$(/usr/bin/sed -n 's/^SigBlk:[[:space:]]*//p' $status))) -eq 0 ] || exit 10; "
          "[ $((0x$(/usr/bin/sed -n 's/^SigIgn:[[:space:]]*//p' $status) & ~0x180000000)) -eq 0 ] || exit 11; "
          "[ \"$(/usr/bin/readlink /proc/$$/fd/0)\" = /dev/null ] || exit 12");
  sigset_t blocked;
  sigset_t callerMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(0, sigprocmask(SIG_BLOCK, &blocked, &callerMask));
  struct sigaction ignore = {};
  struct sigaction callerUsr2 = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGUSR2, &ignore, &callerUsr2));
  int input[2];
  ASSERT_EQ(0, pipe2(input, O_CLOEXEC));
  const int callerStdin = fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_LE(0, dup2(input[0], 0));

  const int result = CrmRunIPAgent(FALSE);

  dup2(callerStdin, 0);
  close(callerStdin);
  close(input[0]);
  close(input[1]);
  sigaction(SIGUSR2, &callerUsr2, nullptr);
  sigprocmask(SIG_SETMASK, &callerMask, nullptr);
  EXPECT_EQ(1, result) << "10: a signal blocked, 11: a signal ignored, 12: the caller's input";
}

TEST_F(CmdRunnerTest, TheAgentSucceedsOnlyByExitStatusZero) {
  InstallFakeTool(kPathIpAgent).Reply("", 1).Die(SIGKILL).Die(SIGTERM).Reply("", 0);
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "exit status 1";
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "killed";
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "terminated";
  EXPECT_EQ(1, CrmRunIPAgent(TRUE));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(CmdRunnerTest, AMissingAgentFailsWithoutTheForkLine) {
  EXPECT_EQ(0, CrmRunIPAgent(FALSE));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

// ---- the is-managed switch of "IP" ----

TEST_F(CmdRunnerTest, SetIpManagedSetsTheMetaAttributeAndWaitsForTheCib) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", 0, 1).Reply("", kCibNoMatch);
  EXPECT_EQ(0, CrmSetIPManaged(FALSE));  // is-managed=false is found at once
  EXPECT_EQ(0, CrmSetIPManaged(TRUE));   // and then gone
  std::vector<ToolCall> calls = ToolCalls(kPathCrmResource);
  ASSERT_EQ(2u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre("/usr/bin/crm_resource", "--resource", "IP", "--set-parameter", "is-managed",
                                         "--meta", "--parameter-value", "false"));
  EXPECT_THAT(calls[1].argv, ElementsAre("/usr/bin/crm_resource", "--resource", "IP", "--set-parameter", "is-managed",
                                         "--meta", "--parameter-value", "true"));
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(LogMessages(), IsEmpty());
  EXPECT_TRUE(Exists(kPathLockCrmOperation)) << "the change ran under the operation lock";
}

TEST_F(CmdRunnerTest, SetIpManagedReportsZeroAfterATimeout) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch);  // is-managed=false never shows
  EXPECT_EQ(0, CrmSetIPManaged(FALSE));
  EXPECT_EQ(5u, ToolCalls(kPathCrmResource).size());
  EXPECT_TRUE(Logged(LOG_ERR, "check IP timeout"));
}

TEST_F(CmdRunnerTest, SetIpManagedGoesOnWhenTheLockIsHeldElsewhere) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  MakeDir(kPathLockDir);
  const std::string lockPath = Path(kPathLockCrmOperation);
  ChildProcess holder([&lockPath](ChildProcess::Control &c) {
    FILE *f = fopen(lockPath.c_str(), "w+e");
    if (f == nullptr || flock(fileno(f), LOCK_EX | LOCK_NB) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return 0;
  });
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(0, CrmSetIPManaged(FALSE));
  holder.Go();
  EXPECT_EQ(0, holder.Wait());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to lock file for operating IP"));
  EXPECT_EQ(1u, ToolCalls(kPathCrmResource).size()) << "the change is made anyway";
  EXPECT_EQ(10u, Sleeps().size()) << "ten one-second retries of the lock";
}

}  // namespace
}  // namespace kovaha::test
