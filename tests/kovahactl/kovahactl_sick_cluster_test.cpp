// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl on a sick cluster, where an operator needs it most: a question it could not
// ask is no "no" and a change it could not make is no success (exit 2, with the reason in
// Pacemaker's distinctions, and no tool run); erasure waits for --force; the cluster
// tools' own lines stay off standard error unless the verb fails or --verbose asks; a
// failure under --json is one document; a result that cannot be written is a failure; a
// wait gives up at --timeout and stops what it ran.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kovahactl/kovahactl_run.h"

namespace kovaha::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every tool of the cluster stack, each answering as on a healthy pair where nodeA runs
// the chain and nodeB is in standby.
class KovahactlSickClusterTest : public KovahactlTest {
 protected:
  void BeNodeAOfAHealthyPair() {
    BeNodeAOfRunningPair(
        {{"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip0", "169.254.1.1"}, {"drbd_ip1", "169.254.1.2"}});
    InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: ONLINE STANDBY\n", 0, 1000);
    InstallFakeTool("/usr/bin/crm_resource").Reset().Reply("resource DUMMY_END is running on: nodeA\n", 0, 1000);
    InstallFakeTool("/usr/bin/cibadmin").Reset().Reply("", 105, 1000);
    InstallFakeTool("/usr/bin/crm").Reset().Reply("", 0, 1000);
    InstallFakeTool("/usr/bin/crm_node").Reset().Reply("", 0, 1000);
  }

  // The sicknesses (public: the table of a test names them).
 public:
  // As live_node.sh stop-pacemaker leaves a node: Corosync runs, Pacemaker's pid file is gone.
  void StopPacemaker() { Remove("/usr/kova/kovaha/var/run/pacemaker.pid"); }
  void RemoveTheTools() {
    for (const char *tool :
         {"/usr/bin/crm_mon", "/usr/bin/crm_resource", "/usr/bin/cibadmin", "/usr/bin/crm", "/usr/bin/crm_node"})
      Remove(tool);
  }
  void DisableTheService() { Remove("/tmp/.ha.running"); }
  void TakeThisNodeOffline() { InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: OFFLINE\n", 0, 1000); }

 protected:
  // Runs with --json and gives the failure's document (the last line of standard output).
  nlohmann::json FailureDocument(std::vector<std::string> args) {
    args.push_back("--json");
    const KovahactlRun run = Kovahactl(args, ToolSleeps::kSkipped);
    EXPECT_EQ(2, run.exit_code) << run.err;
    const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    return nlohmann::json::parse(run.out.empty() ? "null" : last, nullptr, false);
  }
};

// Questions and changes alike: each verb of the table fails with the reason, asks nothing
// and changes nothing.
TEST_F(KovahactlSickClusterTest, NothingIsAnsweredOrChangedWhenTheClusterCannotBeAsked) {
  const std::vector<std::vector<std::string>> verbs = {{"constraint", "any", "local"},
                                                       {"constraint", "has", "remote", "sb"},
                                                       {"constraint", "add", "remote", "sb"},
                                                       {"ip", "is-unmanaged"},
                                                       {"ip", "unmanage"},
                                                       {"resource", "locate", "DUMMY_END"},
                                                       {"resource", "configured", "IP"},
                                                       {"standby", "local"},
                                                       {"online", "remote"},
                                                       {"clean-state"},
                                                       {"wait-done"},
                                                       {"crm-reset", "--force"},
                                                       {"crm-init", "--force"},
                                                       {"remove-remote", "--force", "nodeB"}};
  const struct {
    const char *sickness;
    void (KovahactlSickClusterTest::*make)();
    const char *reason;
    int crmExit;
    const char *err;
  } sicknesses[] = {
      {"Pacemaker stopped", &KovahactlSickClusterTest::StopPacemaker, "not_connected", 102,
       "the cluster stack does not run on this node (Corosync running, Pacemaker not running)"},
      {"HA not enabled", &KovahactlSickClusterTest::DisableTheService, "unavailable", 69,
       "HA is not enabled on this node"},
      {"this node offline", &KovahactlSickClusterTest::TakeThisNodeOffline, "not_connected", 102,
       "the cluster monitor does not show this node online (status offline), so the CIB cannot be asked"},
      // Last: the sandbox keeps its fakes from one case to the next, and these are gone.
      {"the tools missing", &KovahactlSickClusterTest::RemoveTheTools, "not_installed", 5,
       "the cluster tools are missing: /usr/bin/crm_mon"},
  };
  for (const auto &sick : sicknesses) {
    for (const auto &verb : verbs) {
      std::string words;
      for (const std::string &w : verb) words += " " + w;
      SCOPED_TRACE(sick.sickness + (":" + words));
      BeNodeAOfAHealthyPair();
      (this->*sick.make)();
      ClearToolCalls();
      const KovahactlRun run = Kovahactl(verb, ToolSleeps::kSkipped);
      EXPECT_EQ(2, run.exit_code) << run.out << run.err;
      EXPECT_EQ("", run.out);
      EXPECT_THAT(run.err, HasSubstr(sick.err));
      // Nothing but the monitor's look at this node ran: no question, no change.
      for (const ToolCall &call : ToolCalls()) EXPECT_EQ("/usr/bin/crm_mon", call.tool);
      const nlohmann::json document = FailureDocument(verb);
      EXPECT_EQ(sick.reason, document["error"]["reason"]);
      EXPECT_EQ(sick.crmExit, document["error"]["crm_exit"]);
      EXPECT_EQ(2, document["exit_code"]);
    }
  }
}

// status answers for a node without the stack (standalone, no tool needed), but where the
// stack runs a missing monitor is a question that could not be asked, not "unknown" nodes.
TEST_F(KovahactlSickClusterTest, StatusSaysWhichToolIsMissingWhereTheStackRuns) {
  BeNodeAOfAHealthyPair();
  Remove("/usr/bin/crm_mon");
  const KovahactlRun run = Kovahactl({"status"});
  EXPECT_EQ(2, run.exit_code) << run.out;
  EXPECT_EQ("", run.out);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: status: the cluster tools are missing: /usr/bin/crm_mon\n"));
  const nlohmann::json document = FailureDocument({"status"});
  EXPECT_EQ("not_installed", document["error"]["reason"]);
  EXPECT_THAT(document["error"]["message"].get<std::string>(), HasSubstr("/usr/bin/crm_mon"));

  StopPacemaker();
  EXPECT_EQ(0, Kovahactl({"status"}).exit_code) << "a node without the stack needs no tool to say so";
}

// The same for the verbs that run the node tool or the service script.
TEST_F(KovahactlSickClusterTest, APeerMessageOrAStopWithoutItsProgramIsNotInstalled) {
  const struct {
    std::vector<std::string> args;
    const char *missing;
  } cases[] = {
      {{"smart", "/dev/sda"}, "/usr/bin/crm_node"},
      {{"trim", "/volume1"}, "/usr/bin/crm_node"},
      {{"sys-part"}, "/usr/bin/crm_node"},
      {{"send-log", "1", "2", "text", "admin"}, "/usr/bin/crm_node"},
      {{"stop"}, "/usr/kova/kovaha/etc.defaults/rc.ha"},
  };
  BeNodeAOfAHealthyPair();
  Remove("/usr/bin/crm_node");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    const KovahactlRun run = Kovahactl(c.args);
    EXPECT_EQ(2, run.exit_code) << run.out;
    EXPECT_THAT(run.err, HasSubstr(c.missing));
    EXPECT_EQ("not_installed", FailureDocument(c.args)["error"]["reason"]);
  }
}

// A verb checks for every tool its calls run (the library's table of them), not only the
// monitor: with the cluster shell alone missing, each verb whose calls run it says so
// before it asks or changes anything.
TEST_F(KovahactlSickClusterTest, AVerbNamesTheMissingToolThatItsCallsRun) {
  for (const std::vector<std::string> &verb :
       std::vector<std::vector<std::string>>{{"clean-state"},
                                             {"standby", "remote"},
                                             {"online", "remote"},
                                             {"wait-done"},
                                             {"crm-reset", "--force"},
                                             {"remove-remote", "--force", "x"}}) {
    SCOPED_TRACE(verb[0]);
    BeNodeAOfAHealthyPair();
    Remove("/usr/bin/crm");
    ClearToolCalls();
    const KovahactlRun run = Kovahactl(verb, ToolSleeps::kSkipped);
    EXPECT_EQ(2, run.exit_code) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("the cluster tools are missing: /usr/bin/crm\n"));
    EXPECT_TRUE(ToolCalls().empty());
  }
}

TEST_F(KovahactlSickClusterTest, AResourceTheClusterDoesNotKnowIsNoSuchObjectNotANo) {
  BeNodeAOfAHealthyPair();
  // As crm_resource answers for an unknown resource: exit 105, a line on standard error.
  const std::string listed = "DUMMY_START\nDUMMY_END\nDRBD_:0\nDRBD_:1\n";
  InstallFakeTool("/usr/bin/crm_resource")
      .Reset()
      .Reply("", 105)
      .WithStderr("crm_resource: Error performing operation: No such object\n")
      .Reply(listed, 0, 10);
  const KovahactlRun run = Kovahactl({"resource", "locate", "NOPE"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: resource: the resource manager knows no resource NOPE\n"));
  // The tool's own line is shown, marked as the tool's, because the verb failed.
  EXPECT_THAT(run.err, HasSubstr("kovahactl: resource: cluster tool: crm_resource: Error performing operation: No "
                                 "such object\n"));

  InstallFakeTool("/usr/bin/crm_resource").Reset().Reply("", 105).Reply(listed, 0, 10);
  const nlohmann::json document = FailureDocument({"resource", "locate", "NOPE", "local"});
  EXPECT_EQ("no_such_object", document["error"]["reason"]);
  EXPECT_EQ(105, document["error"]["crm_exit"]);

  // A resource, or a set of the configuration, that runs nowhere is a plain no.
  for (const char *known : {"DUMMY_END", "DRBD"}) {
    SCOPED_TRACE(known);
    InstallFakeTool("/usr/bin/crm_resource")
        .Reset()
        .Reply(std::string("resource ") + known + " is NOT running\n", 0)
        .Reply(listed, 0, 10);
    EXPECT_EQ(1, Kovahactl({"resource", "locate", known}).exit_code);
  }
}

TEST_F(KovahactlSickClusterTest, ErasureWaitsForForceAndSaysWhatWouldBeLost) {
  BeNodeAOfAHealthyPair();
  WriteFile("/tmp/lines.txt", "one\ntwo\n");
  const std::string conf = ReadFile("/usr/kova/kovaha/etc/ha.conf");
  const struct {
    std::vector<std::string> args;
    const char *lost;
  } erasures[] = {
      {{"crm-reset"}, "this erases the resource manager's whole configuration"},
      {{"crm-init", "--full"}, "this erases the resource manager's configuration, which the fixed one replaces"},
      {{"remove-remote", "nodeB"}, "this erases the other node's membership of the cluster and its constraints"},
      {{"conf-reset"}, "this erases every value of ha.conf"},
      {{"conf-clean-remote"}, "this erases the other node's host name, address and MAC addresses in ha.conf"},
      {{"first-line", Path("/tmp/lines.txt")}, "this erases the first line of the file"},
  };
  for (const auto &e : erasures) {
    SCOPED_TRACE(e.args[0]);
    ClearToolCalls();
    const KovahactlRun run = Kovahactl(e.args, ToolSleeps::kSkipped);
    EXPECT_EQ(64, run.exit_code);
    EXPECT_THAT(run.err, HasSubstr(std::string(e.lost)));
    EXPECT_THAT(run.err, HasSubstr("; run it again with --force to go ahead\n"));
    EXPECT_TRUE(ToolCalls().empty());
  }
  EXPECT_EQ("one\ntwo\n", ReadFile("/tmp/lines.txt"));
  EXPECT_EQ(conf, ReadFile("/usr/kova/kovaha/etc/ha.conf"));
  // --help groups the verbs by what they do.
  const std::string help = Kovahactl({"--help"}).out;
  const size_t reads = help.find("Verbs that read:\n"),
               changes = help.find("Verbs that change the node or the cluster:\n"),
               erases = help.find("Verbs that erase or cannot be undone (they refuse without --force):\n");
  ASSERT_NE(std::string::npos, reads);
  ASSERT_NE(std::string::npos, changes);
  ASSERT_NE(std::string::npos, erases);
  EXPECT_LT(help.find("  first-line PATH\n"), help.find("NODE is local"));
  EXPECT_GT(help.find("  first-line PATH\n"), erases);
  EXPECT_GT(help.find("  standby NODE\n"), changes);
  EXPECT_LT(help.find("  standby NODE\n"), erases);
  EXPECT_LT(help.find("  hostname\n"), changes);
}

// The cluster tools write to the standard error they inherit; the tool keeps it for the
// operator who asks (--verbose) or who needs it (the verb failed).
TEST_F(KovahactlSickClusterTest, TheClusterToolsLinesAppearOnlyWithVerboseOrOnFailure) {
  BeNodeAOfAHealthyPair();
  InstallFakeTool("/usr/bin/crm_resource")
      .Reset()
      .Reply("resource DUMMY_START is NOT running\n", 0, 1000)
      .WithStderr("\x1b[31mresource DUMMY_START is NOT running\x1b[0m\n");
  const KovahactlRun quiet = Kovahactl({"standby", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(0, quiet.exit_code) << quiet.err;
  EXPECT_EQ("kovahactl: standby: waiting for the resource chain to leave nodeB, at most about 10 minutes...\n",
            quiet.err);

  const KovahactlRun verbose = Kovahactl({"standby", "nodeB", "--verbose"}, ToolSleeps::kSkipped);
  EXPECT_EQ(0, verbose.exit_code);
  // Control characters (crmsh's colours) are shown as escapes, as in every text result.
  EXPECT_THAT(verbose.err, HasSubstr("kovahactl: standby: cluster tool: \\x1b[31mresource DUMMY_START is NOT "
                                     "running\\x1b[0m\n"));
  EXPECT_THAT(verbose.err, HasSubstr("kovahactl: standby: library log: [HA-"));

  // A failure shows them, and the JSON document carries them.
  InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
  const KovahactlRun failed = Kovahactl({"standby", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, failed.exit_code);
  EXPECT_THAT(failed.err, HasSubstr("kovahactl: standby: cluster tool: \\x1b[31mresource DUMMY_START"));
  const nlohmann::json document = FailureDocument({"standby", "nodeB"});
  ASSERT_TRUE(document["tool_output"].is_array());
  EXPECT_EQ("\x1b[31mresource DUMMY_START is NOT running\x1b[0m", document["tool_output"][0]);
  EXPECT_EQ("the cluster monitor shows nodeB online afterwards, not in standby", document["error"]["message"]);
  EXPECT_EQ("error", document["error"]["reason"]);
}

TEST_F(KovahactlSickClusterTest, AResultThatCannotBeWrittenIsAFailure) {
  BeNodeAOfAHealthyPair();
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"status"}, {"--help"}, {"hostname", "--json"}, {"help", "status"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    const KovahactlRun run = Kovahactl(args, ToolSleeps::kReal, "/dev/full");
    EXPECT_EQ(2, run.exit_code);
    EXPECT_THAT(run.err, HasSubstr("cannot write the result to standard output: No space left on device\n"));
  }
}

// A failure names the cause the call left: here the marker's folder is missing.
TEST_F(KovahactlSickClusterTest, AFailureSaysItsCause) {
  EnableHa();
  RunCommand({"/bin/rm", "-rf", Path("/tmp/ha")});
  const KovahactlRun run = Kovahactl({"fake-drbd", "set", "primary"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err,
              HasSubstr("kovahactl: fake-drbd: setting the fake DRBD role failed: No such file or directory\n"));
}

// A failure names what it was about: the key and the file of a value, the system's error
// text of a failed write, the files of the log relay.
TEST_F(KovahactlSickClusterTest, AFailureNamesTheKeyTheFileAndTheSystemsText) {
  BeNodeAOfRunningPair({{"host0", "nodeA"}, {"host1", "nodeB"}, {"ip0", "192.168.10.11"}});
  const std::string haConf = Path("/usr/kova/kovaha/etc/ha.conf");
  KovahactlRun run = Kovahactl({"conf", "get", "remote_ip"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: conf: cannot read remote_ip (key ip1 of " + haConf + ")\n"));

  InstallFakeTool("/usr/bin/crm_node").Reply("");  // sends, but no answer comes
  run = Kovahactl({"send-log", "1", "2", "Disk 3 was removed", "admin"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("relaying the log entry (request " + Path("/tmp/ha/ha_kovalog_req") + ", answer " +
                                 Path("/tmp/ha/ha_kovalog_resp") + ") failed"));

  // ha.conf's folder is a file: the write fails the same way for root and everyone else.
  RunCommand({"/bin/rm", "-rf", Path("/usr/kova/kovaha/etc")});
  WriteFile("/usr/kova/kovaha/etc", "");
  run = Kovahactl({"conf", "set", "ha_hostname", "pair"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: conf: cannot write ha_hostname (key ha_hostname of " + haConf + ": " +
                                 strerror(ENOTDIR) + ")\n"));
}

TEST_F(KovahactlSickClusterTest, SecretsStayHiddenUnlessAskedFor) {
  BeNodeAOfRunningPair({{"host0", "nodeA"}, {"corosync_key", "s3cret"}});
  EXPECT_EQ("corosync_key=<hidden>\n", Kovahactl({"conf", "get", "corosync_key"}).out);
  EXPECT_EQ("corosync_key=s3cret\n", Kovahactl({"conf", "get", "corosync_key", "--show-secret"}).out);
  EXPECT_THAT(Kovahactl({"conf-dump"}).out, HasSubstr("corosync_key=<hidden>\n"));
  EXPECT_THAT(Kovahactl({"conf-dump", "--show-secret"}).out, HasSubstr("corosync_key=s3cret\n"));
}

// Whether the process has ended (a zombie waiting for its new parent counts) within a few
// seconds.
bool GoneSoon(pid_t pid) {
  for (int i = 0; i < 50; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    if (close != std::string::npos && text.compare(close, 3, ") Z") == 0) return true;
    usleep(100 * 1000);
  }
  return false;
}

// The wait gives up at --timeout, and the tool the call was running goes with it.
TEST_F(KovahactlSickClusterTest, ATimeoutStopsTheCallAndTheToolItRuns) {
  BeNodeAOfAHealthyPair();
  InstallFakeTool("/usr/bin/crm").Reset().RunShell("echo $$ >\"$KOVAHA_SANDBOX_ROOT/crm.pid\"; exec sleep 60", 10);
  const KovahactlRun run = Kovahactl({"standby", "nodeB", "--timeout", "1"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: standby: waiting for the resource chain to leave nodeB, at most about "
                                 "10 minutes, --timeout 1 s...\n"));
  EXPECT_THAT(run.err, HasSubstr("kovahactl: standby: gave up after 1 seconds (--timeout) waiting for the resource "
                                 "chain to leave nodeB; the call was stopped"));
  const std::string pid = ReadFile("/crm.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(GoneSoon(std::stoi(pid)));
  EXPECT_THAT(Kovahactl({"standby", "nodeB", "--timeout", "soon"}).err,
              HasSubstr("kovahactl: standby: --timeout takes a number of seconds (1 to 2147483647)\n"));
  EXPECT_EQ(64, Kovahactl({"status", "--timeout", "1"}).exit_code);  // no wait, no --timeout
}

// What the tool writes to standard error when that is a terminal: script(1) runs it on a
// pseudo-terminal of its own and copies what reaches it; standard output goes nowhere.
std::string KovahactlStderrOnATerminal(const std::vector<std::string> &args) {
  std::string command =
      std::string("exec '") + std::getenv("KOVAHA_TEST_BIN_DIR") + "/tools/kovahactl/kovahactl-testing'";
  for (const std::string &a : args) command += " '" + a + "'";
  return RunCommand({"/usr/bin/script", "-qec", command + " >/dev/null", "/dev/null"}).output;
}

// The short waits too (the operation lock and the CIB polled until it shows the change):
// each says what it waits for and gives up at --timeout; on a terminal as a line redrawn
// with the time waited so far, elsewhere as plain lines.
TEST_F(KovahactlSickClusterTest, TheIpAndConstraintChangesAreWaitsWithATimeout) {
  const struct {
    std::vector<std::string> args;
    const char *tool;  // the one the change runs first
    const char *what;
  } cases[] = {
      {{"ip", "unmanage"}, "/usr/bin/crm_resource", "waiting for the CIB to show the service-IP resource unmanaged"},
      {{"ip", "restart"}, "/usr/bin/crm_resource", "restarting the service address"},
      {{"constraint", "add", "remote", "sb"},
       "/usr/bin/cibadmin",
       "waiting for the CIB to show the sb constraint on remote (nodeB)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    BeNodeAOfAHealthyPair();
    InstallFakeTool(c.tool).Reset().RunShell("exec sleep 60", 10);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--timeout", "1"});
    const KovahactlRun run = Kovahactl(args);
    EXPECT_EQ(2, run.exit_code) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.what));
    EXPECT_THAT(run.err, HasSubstr("gave up after 1 seconds (--timeout)"));
    EXPECT_THAT(run.err, Not(HasSubstr("\033[K")));
    EXPECT_THAT(run.err, Not(HasSubstr("elapsed")));
    const std::string terminal = KovahactlStderrOnATerminal(args);
    const std::string progress = "\r\033[Kkovahactl: " + c.args[0] + ": " + c.what;
    const size_t line = terminal.find(progress);
    ASSERT_NE(std::string::npos, line) << terminal;
    EXPECT_THAT(terminal.substr(line, terminal.find('\r', line + 1) - line), HasSubstr(", 0:00 elapsed (at most "));
    EXPECT_THAT(terminal, HasSubstr("gave up after 1 seconds (--timeout)"));
  }
}

// A wait says what the cluster shows meanwhile: here Pacemaker stops during the standby.
TEST_F(KovahactlSickClusterTest, AWaitSaysWhenPacemakerStopsMeanwhile) {
  BeNodeAOfAHealthyPair();
  InstallFakeTool("/usr/bin/crm")
      .Reset()
      .RunShell("rm -f \"$KOVAHA_SANDBOX_ROOT/usr/kova/kovaha/var/run/pacemaker.pid\"; sleep 13", 10);
  // Real sleeps: the preloaded sleep would reach the shell of the fake crm too.
  const KovahactlRun run = Kovahactl({"standby", "nodeB", "--timeout", "30"});
  EXPECT_THAT(run.err, HasSubstr("kovahactl: standby: waiting for the resource chain to leave nodeB, now: Pacemaker "
                                 "is not running on this node\n"));
}

}  // namespace
}  // namespace kovaha::test
