// SPDX-License-Identifier: LGPL-2.1-or-later
// The service-IP resource: whether it is managed, the is-managed switch and the restart
// past the resource manager, against fake tools.
#include <signal.h>
#include <sys/file.h>

#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The cluster stack runs (this process stands in for both daemons).
class IpManagementTest : public SandboxTest {
 protected:
  // The base set-up goes first, so that the stack is marked as running inside a sandbox that
  // already exists.
  void SetUp() override {
    SandboxTest::SetUp();
    MarkClusterStackRunning();
  }
  // Names each run by its tool and last word, such as "/usr/bin/crm_resource false", which is
  // enough to tell a stop from a start. For cibadmin the last word is the whole XPath, so tests
  // match only the front of that entry.
  std::vector<std::string> RunOrder() const {
    std::vector<std::string> order;
    for (const ToolCall &call : ToolCalls())
      order.push_back(call.tool + (call.argv.size() > 1 ? " " + call.argv.back() : ""));
    return order;
  }
};

// ---- the is-managed switch of "IP" ----

TEST_F(IpManagementTest, SetIpManagedSetsTheMetaAttributeAndWaitsForTheCib) {
  InstallFakeTool(kPathCrmResource);
  // The first query finds is-managed=false and later ones do not. That suits both calls in turn:
  // FALSE waits for the entry to show, TRUE for it to be gone.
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

TEST_F(IpManagementTest, SetIpManagedReportsZeroAfterATimeout) {
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch);  // is-managed=false never shows
  EXPECT_EQ(0, CrmSetIPManaged(FALSE));
  // The command is run again in each of the five rounds, not just the query.
  EXPECT_EQ(5u, ToolCalls(kPathCrmResource).size());
  EXPECT_TRUE(Logged(LOG_ERR, "check IP timeout"));
}

TEST_F(IpManagementTest, SetIpManagedGoesOnWhenTheLockIsHeldElsewhere) {
  InstallFakeTool(kPathCrmResource);
  // The query matches at once, so the CIB wait never sleeps and the sleeps counted below belong to
  // the lock alone.
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  ChildProcess holder([](ChildProcess::Control &c) {
    FILE *f = nullptr;
    if (HAFileLock(&f, HA_LOCK_CRM_OPERATION, 0) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return 0;
  });
  // The child must hold the lock before the call starts, and it is released only after the call
  // has returned.
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(0, CrmSetIPManaged(FALSE));
  holder.Go();
  EXPECT_EQ(0, holder.Wait());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to lock file for operating IP"));
  EXPECT_EQ(1u, ToolCalls(kPathCrmResource).size()) << "the change is made anyway";
  EXPECT_EQ(10u, Sleeps().size()) << "ten one-second retries of the lock";
}

// ---- the service-IP resource ----

TEST_F(IpManagementTest, IpIsUnmanagedExactlyWhenTheCibShowsIsManagedFalse) {
  // One outcome for each question: a match, no match, and a query killed by a signal.
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", kCibNoMatch).Die(SIGKILL);
  EXPECT_EQ(1, HACrmIsIPUnmanaged());
  EXPECT_EQ(0, HACrmIsIPUnmanaged());
  EXPECT_EQ(0, HACrmIsIPUnmanaged()) << "a failed query reads as managed";
  EXPECT_THAT(ToolCalls(kPathCibadmin)[0].argv,
              ElementsAre("/usr/bin/cibadmin", "-Ql", "--xpath",
                          "//nvpair[@id=\"IP-meta_attributes-is-managed\" and @name=\"is-managed\" and "
                          "@value=\"false\"]"));
}

TEST_F(IpManagementTest, UnmanageAndManageLogTheirNoticeAndReturnZero) {
  InstallFakeTool(kPathCrmResource);
  // The same reply ends the two waits differently: the unmanage never sees its value and times
  // out, while the manage is content at its first query. Hence the single timeout line, between
  // the two notices.
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch);  // is-managed=false never shows
  EXPECT_EQ(0, HACrmUnmanageIP());
  EXPECT_EQ(0, HACrmManageIP());
  EXPECT_THAT(LogMessages(), ElementsAre("HA crm unmanage IP", "check IP timeout", "HA crm manage IP"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "HA crm unmanage IP"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "HA crm manage IP"));
}

// Scripts the tools for one unmanage followed by one manage. The IP agent is left to each test, as
// its replies are what the tests vary.
class RestartIpTest : public IpManagementTest {
 protected:
  void SetUp() override {
    IpManagementTest::SetUp();
    InstallFakeTool(kPathCrmResource);
    // The unmanage finds is-managed=false at once; from then on it is gone again.
    InstallFakeTool(kPathCibadmin).Reply("", 0, 1).Reply("", kCibNoMatch);
  }
};

TEST_F(RestartIpTest, StopsAndStartsTheAddressWhileIpIsUnmanaged) {
  InstallFakeTool(kPathIpAgent);
  EXPECT_EQ(0, HACrmRestartIP());
  // The trailing space matches the way RunOrder joins a tool to its last word.
  const std::string managed = std::string(kPathCrmResource) + " ";
  const std::string query = std::string(kPathCibadmin) + " ";
  // The order matters: with IP unmanaged first, the resource manager does not act on the address
  // going away between stop and start. Management is given back only after the start.
  EXPECT_THAT(RunOrder(),
              ElementsAre(managed + "false", ::testing::StartsWith(query), std::string(kPathIpAgent) + " stop",
                          std::string(kPathIpAgent) + " start", managed + "true", ::testing::StartsWith(query)));
  EXPECT_THAT(LogMessages(), ElementsAre("HA crm unmanage IP", "HA crm manage IP"));
}

TEST_F(RestartIpTest, AnAgentThatCannotStopEndsTheRestartWithIpUnmanaged) {
  // The first agent run is the stop, so this reply fails the restart at that point.
  InstallFakeTool(kPathIpAgent).Reply("", 1);
  EXPECT_EQ(-1, HACrmRestartIP());
  ASSERT_EQ(1u, ToolCalls(kPathIpAgent).size()) << "the start never runs";
  // The last crm_resource run is still the one that set "false", so nothing has put IP back under
  // management.
  EXPECT_THAT(ToolCalls(kPathCrmResource).back().argv.back(), "false");
  EXPECT_THAT(LogMessages(), ElementsAre("HA crm unmanage IP", "Failed to stop ip"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to stop ip"));
}

TEST_F(RestartIpTest, AnAgentThatCannotStartEndsTheRestartWithIpUnmanaged) {
  // The stop gets exit 0 and the start is killed, which counts as a failure just as a nonzero exit
  // does.
  InstallFakeTool(kPathIpAgent).Reply("", 0).Die(SIGKILL);
  EXPECT_EQ(-1, HACrmRestartIP());
  EXPECT_EQ(2u, ToolCalls(kPathIpAgent).size());
  EXPECT_EQ(1u, ToolCalls(kPathCrmResource).size()) << "IP is not given back";
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to start ip"));
}

}  // namespace
}  // namespace kovaha::test
