// SPDX-License-Identifier: LGPL-2.1-or-later
// The command runner and its rerun until the CIB shows a change, against fake tools.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Commands of the clean-up, to run through the runner.
const CrmArgv kDeleteDrbdIsManaged = {kPathCrmResource,     "--resource", "DRBD",
                                      "--delete-parameter", "is-managed", "--meta"};
const CrmArgv kDeleteDrbdTargetRole = {kPathCrmResource,     "--resource",  "DRBD",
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

// True once pid is no more, or a zombie left to whoever reaps orphans here.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {
  }
  return !stat || field == "Z";
}

// Each of the three runners, at once on threads of their own: a tool still running at its
// bound is killed with the process it started and only it, its run fails and is logged.
TEST_F(CmdRunnerTest, AToolStillRunningAtItsBoundIsKilledWithWhatItStarted) {
  // The shell waits for a sleep of its own; each run writes both pids under its first word.
  InstallFakeTool(kPathCibadmin).RunShell("/bin/sleep 100000 & echo $$ $! > " + Path("/tmp/") + "$1.pids; wait");
  const struct {
    const char *word;
    int (*run)(const CrmArgv &);
  } runners[] = {{"argv", CrmRunArgv}, {"exec", CrmRunArgvExec}, {"execl", CrmRunArgvExecl}};
  int results[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] { results[i] = runners[i].run({kPathCibadmin, runners[i].word}); });
  for (std::thread &thread : threads) thread.join();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(runners[i].word);
    EXPECT_EQ(128 + SIGKILL, results[i]);
    std::istringstream pids(ReadFile("/tmp/" + std::string(runners[i].word) + ".pids"));
    pid_t shell = 0, sleeper = 0;
    ASSERT_TRUE(pids >> shell >> sleeper);
    EXPECT_TRUE(Gone(shell));
    EXPECT_TRUE(Gone(sleeper)) << "what the tool started outlives it";
  }
  const std::vector<LogLine> logs = Logs();
  EXPECT_EQ(
      3, std::count_if(logs.begin(), logs.end(),
                       [&](const LogLine &line) {
                         return line.priority == LOG_ERR &&
                                line.message.find(Path(kPathCibadmin) + " still running after 30 s, killed (pid ") == 0;
                       }))
      << FormatLogs();
}

}  // namespace
}  // namespace kovaha::test
