// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl on the live tier's one-node cluster (real Corosync, Pacemaker, crmsh): a
// standby and an online are made and checked, an unknown resource is no "no", the cluster
// tools' own lines stay off standard error, status --full and metrics read the live
// resource manager's reports, and with the library seeing Pacemaker stopped
// (its pid file naming no process) nothing is asked or changed.
#include <sstream>
#include <string>

#include "kovahactl/kovahactl_run.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {
namespace {

using testing::HasSubstr;
using testing::Not;

class KovahactlLiveTest : public WithKovahactl<LiveNodeTest> {
 protected:
  KovahactlLiveTest() : WithKovahactl<LiveNodeTest>({"nodeA", KOVAHA_LIVE_NODE_DIR}, {"", ""}) {}
};

// Only the tool's own lines: its progress and what it says on failure.
void ExpectOnlyOwnLines(const std::string &err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(0u, line.rfind("kovahactl: ", 0)) << line;
  EXPECT_THAT(err, Not(HasSubstr("cluster tool:")));
}

TEST_F(KovahactlLiveTest, StandbyAndOnlineAreMadeAndCheckedQuietly) {
  StartFromActiveChain(Self());
  const KovahactlRun standby = Kovahactl({"standby", "local", "--timeout", "600"});
  EXPECT_EQ(0, standby.exit_code) << standby.err;
  ExpectOnlyOwnLines(standby.err);
  EXPECT_THAT(MonitorLine(Self()), HasSubstr("STANDBY"));
  const KovahactlRun online = Kovahactl({"online", "local", "--timeout", "300"});
  EXPECT_EQ(0, online.exit_code) << online.err;
  ExpectOnlyOwnLines(online.err);
  EXPECT_TRUE(Eventually([] { return RunsOn("DUMMY_END", "nodeA"); }, 120));
}

TEST_F(KovahactlLiveTest, AnUnknownResourceIsNoSuchObjectAndItsToolLinesShowOnFailureOnly) {
  StartFromActiveChain(Self());
  const KovahactlRun known = Kovahactl({"resource", "locate", "DUMMY_END", "local"});
  EXPECT_EQ(0, known.exit_code) << known.err;
  EXPECT_EQ("", known.err);
  const KovahactlRun unknown = Kovahactl({"resource", "locate", "NOPE", "--json"});
  EXPECT_EQ(2, unknown.exit_code);
  EXPECT_THAT(unknown.out, HasSubstr("\"reason\":\"no_such_object\",\"crm_exit\":105"));
  EXPECT_THAT(unknown.err, HasSubstr("kovahactl: resource: the resource manager knows no resource NOPE\n"));
  EXPECT_THAT(unknown.err, HasSubstr("kovahactl: resource: cluster tool: "));
  const KovahactlRun status = Kovahactl({"status", "--full"});
  EXPECT_EQ(0, status.exit_code);
  EXPECT_EQ("", status.err);
  EXPECT_THAT(status.out, HasSubstr("resources.DUMMY_END.0=nodeA\n"));
  EXPECT_THAT(status.out, HasSubstr("promoted.DRBD=nodeA\n"));
  // The page for Prometheus, from the live resource manager's own reports.
  const KovahactlRun metrics = Kovahactl({"metrics"});
  EXPECT_EQ(0, metrics.exit_code) << metrics.err;
  EXPECT_EQ("", metrics.err);
  for (const char *line : {"kovaha_up{source=\"pacemaker\"} 1", "kovaha_pair_status{status=\"single_node\"} 1",
                           "kovaha_resource_running{node=\"nodeA\",resource=\"DUMMY_END\"} 1",
                           "kovaha_resource_promoted{node=\"nodeA\",resource=\"DRBD\"} 1"})
    EXPECT_THAT(metrics.out, HasSubstr(std::string("\n") + line + "\n"));
}

TEST_F(KovahactlLiveTest, NothingIsAskedOrChangedWhileTheLibrarySeesPacemakerStopped) {
  StartFromActiveChain(Self());
  // A pid above the kernel's largest names no process.
  WriteFile("/usr/kova/kovaha/var/run/pacemaker.pid", "4194305\n");
  for (const std::vector<std::string> &verb : {std::vector<std::string>{"standby", "local"},
                                               {"constraint", "any", "local"},
                                               {"resource", "locate", "DUMMY_END"},
                                               {"crm-init", "--force"}}) {
    SCOPED_TRACE(verb[0]);
    const KovahactlRun run = Kovahactl(verb);
    EXPECT_EQ(2, run.exit_code);
    EXPECT_THAT(run.err, HasSubstr("the cluster stack does not run on this node (Corosync running, Pacemaker not "
                                   "running)"));
  }
  EXPECT_THAT(MonitorLine(Self()), Not(HasSubstr("STANDBY")));
  EXPECT_TRUE(RunsOn("DUMMY_END", Self()));
  // Erasure waits for --force whatever the cluster's state.
  EXPECT_EQ(64, Kovahactl({"crm-reset"}).exit_code);
  EXPECT_TRUE(RunsOn("DUMMY_END", Self()));
}

}  // namespace
}  // namespace kovaha::test
