// kovahactl sync: the printed forms of the reports and the failure exit.
#include <string>
#include <vector>

#include "fakes/lsyncd/fake_lsyncd.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

// Runs the kovahactl binary as a child process against scripted daemon replies and compares its
// whole output and exit code. Replies are queued before the daemon starts and used up in order, so
// they must line up with the commands run.
class KovahactlSyncTest : public SandboxTest {
 protected:
  CommandResult Kovahactl(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {std::string(getenv("KOVAHA_TEST_BIN_DIR")) + "/tools/kovahactl/kovahactl-testing"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
  }
};

TEST_F(KovahactlSyncTest, PrintsReportsAsLinesOrJson) {
  FakeLsyncd daemon(Root());
  // One reply each for the text and JSON forms. running is sent before rsync but expected after
  // it: states print sorted by name, while error descriptions keep their arrival order.
  for (int i = 0; i < 2; ++i)
    daemon.Reply().Line("4").Line("running:true").Line("rsync:false").Line("error desc:a \"quoted\" text").Line("error desc:b");
  // Only the first colon splits: "Modify:/etc/a:b" gives key "Modify" and value "/etc/a:b", and
  // ":x" gives an empty key.
  for (int i = 0; i < 2; ++i) daemon.Reply().Line("2").Line("Modify:/etc/a:b").Line(":x");
  daemon.Start();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"sync", "status"}, "rsync=false\nrunning=true\nerror desc=a \"quoted\" text\nerror desc=b\n"},
      {{"sync", "status", "--json"},
       "{\"states\":{\"rsync\":false,\"running\":true},\"errorDescs\":[\"a \\\"quoted\\\" text\",\"b\"]}\n"},
      {{"sync", "events"}, "Modify:/etc/a:b\n:x\n"},
      {{"sync", "abandoned", "--json"}, "[{\"key\":\"Modify\",\"value\":\"/etc/a:b\"},{\"key\":\"\",\"value\":\"x\"}]\n"},
  };
  size_t answered = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first[1]);
    CommandResult result = Kovahactl(c.first);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(c.second, result.output);
    // The awaited total is cumulative, hence the pre-increment.
    daemon.WaitForCommands(++answered);
  }
  // Status twice, then events, then abandoned.
  EXPECT_EQ((std::vector<int>{1, 1, 2, 3}), daemon.Commands());
}

TEST_F(KovahactlSyncTest, FailureExitsOneAndPrintsNoEmptyReport) {
  const std::vector<std::string> commands[] = {
      {"sync", "status", "--json"}, {"sync", "events", "--json"}, {"sync", "abandoned"}, {"sync", "check"}};
  for (const auto &command : commands) {
    SCOPED_TRACE(command[1]);
    CommandResult result = Kovahactl(command);  // no daemon runs
    EXPECT_EQ(1, result.exit_code);
    EXPECT_EQ("", result.output);
  }
}

}  // namespace
}  // namespace kovaha::test
