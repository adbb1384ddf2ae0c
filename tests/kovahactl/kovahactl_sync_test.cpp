// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl sync: the printed forms of the reports and the failure exit.
#include <string>
#include <vector>

#include "fakes/lsyncd/fake_lsyncd.h"
#include "kovahactl/kovahactl_run.h"

namespace kovaha::test {
namespace {

using KovahactlSyncTest = KovahactlTest;

TEST_F(KovahactlSyncTest, PrintsReportsAsLinesOrJson) {
  FakeLsyncd daemon(Root());
  for (int i = 0; i < 2; ++i)
    daemon.Reply()
        .Line("4")
        .Line("running:true")
        .Line("rsync:false")
        .Line("error desc:a \"quoted\" text")
        .Line("error desc:b");
  for (int i = 0; i < 2; ++i) daemon.Reply().Line("2").Line("Modify:/etc/a:b").Line(":x");
  daemon.Start();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"sync", "status"}, "states.rsync=false\nstates.running=true\nerrors.0=a \"quoted\" text\nerrors.1=b\n"},
      {{"sync", "status", "--json"},
       "{\"states\":{\"rsync\":false,\"running\":true},\"errors\":[\"a \\\"quoted\\\" text\",\"b\"]}\n"},
      {{"sync", "events"}, "events.0.key=Modify\nevents.0.value=/etc/a:b\nevents.1.key=\nevents.1.value=x\n"},
      {{"sync", "abandoned", "--json"},
       "{\"events\":[{\"key\":\"Modify\",\"value\":\"/etc/a:b\"},{\"key\":\"\",\"value\":\"x\"}]}\n"},
  };
  size_t answered = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first[1]);
    KovahactlRun run = Kovahactl(c.first);
    EXPECT_EQ(0, run.exit_code);
    EXPECT_EQ(c.second, run.out);
    daemon.WaitForCommands(++answered);
  }
  EXPECT_EQ((std::vector<int>{1, 1, 2, 3}), daemon.Commands());
}

// No empty report: the text form prints nothing, --json only the failure's document.
TEST_F(KovahactlSyncTest, FailureExitsTwoSaysWhyAndPrintsNoEmptyReport) {
  const std::vector<std::string> commands[] = {
      {"sync", "status", "--json"}, {"sync", "events", "--json"}, {"sync", "abandoned"}, {"sync", "check"}};
  for (const auto &command : commands) {
    SCOPED_TRACE(command[1]);
    KovahactlRun run = Kovahactl(command);  // no daemon runs
    EXPECT_EQ(2, run.exit_code);
    if (command.back() == "--json") {
      EXPECT_EQ("{\"error\":{\"message\":\"the sync daemon is not running (" + Path("/var/run/ha/lsyncd.pid") +
                    ")\",\"reason\":\"error\",\"crm_exit\":1},\"exit_code\":2,\"tool_output\":[],\"library_log\":[]}\n",
                run.out);
    } else {
      EXPECT_EQ("", run.out);
    }
    // The daemon's state in words and the file it was judged by, no bare result number.
    EXPECT_THAT(run.err, testing::HasSubstr("kovahactl: sync: the sync daemon is not running (" +
                                            Path("/var/run/ha/lsyncd.pid") + ")\n"));
  }
}

}  // namespace
}  // namespace kovaha::test
