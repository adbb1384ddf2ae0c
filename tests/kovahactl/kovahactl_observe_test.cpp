// SPDX-License-Identifier: LGPL-2.1-or-later
// Watching the pair: kovahactl metrics for Prometheus (checked by promtool and served by a
// real node_exporter from its textfile), the live view in a real terminal (tmux), and
// status --full's promoted nodes and failed operations. Where promtool, node_exporter or
// tmux is missing the test is skipped with the reason; under CI=true that is a failure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/lsyncd/fake_lsyncd.h"
#include "harness/real_pacemaker.h"
#include "kovahactl/kovahactl_run.h"

namespace kovaha::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The resource tool of a pair where nodeA runs the chain and holds every promoted instance
// (as the appliance's tool marks it), nodeB the other instances of the replicated sets.
constexpr char kLocateOnNodeA[] = R"(case "$*" in
  "--resource CONF_SYNC --locate" | "--resource INFO_SET --locate" | \
  "--resource CHECKPOINT_LAST --locate" | "--resource DRBD --locate")
    echo "resource $2 is running on: nodeB"
    echo "resource $2 is running on: nodeA Master" ;;
  "--resource PING_SERVER --locate")
    echo "resource $2 is running on: nodeA"
    echo "resource $2 is running on: nodeB" ;;
  *" --locate") echo "resource $2 is running on: nodeA" ;;
  *) exit 234 ;;
esac)";

// The CIB's status section with SERV's start failed on nodeA (a fail count that bans it)
// and a monitor failure of DRBD_ on nodeB; the library's failed-operation query finds
// nodeA's and nodeB's counts.
constexpr char kCibadminWithFailures[] = R"(case "$*" in
  "--query --local --scope status") cat <<'XML'
<status>
  <node_state id="1" uname="nodeA" in_ccm="true" crmd="online">
    <transient_attributes id="1"><instance_attributes id="status-1">
      <nvpair id="status-1-fail-count-SERV.start_0" name="fail-count-SERV#start_0" value="INFINITY"/>
      <nvpair id="status-1-last-failure-SERV.start_0" name="last-failure-SERV#start_0" value="1767500000"/>
    </instance_attributes></transient_attributes>
    <lrm id="1"><lrm_resources/></lrm>
  </node_state>
  <node_state id="2" uname="nodeB" in_ccm="true" crmd="online">
    <transient_attributes id="2"><instance_attributes id="status-2">
      <nvpair id="status-2-fail-count-DRBD_.monitor_31000" name="fail-count-DRBD_#monitor_31000" value="2"/>
    </instance_attributes></transient_attributes>
  </node_state>
</status>
XML
  ;;
  *--xpath*fail-count*) exit 0 ;;
  *) exit 105 ;;
esac)";

class KovahactlObserveTest : public KovahactlTest {
 protected:
  void BeNodeAOfAPairWithFailures() {
    BeNodeAOfRunningPair({{"host0", "nodeA"}, {"host1", "nodeB"}});
    InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: ONLINE\n");
    InstallFakeTool("/usr/bin/crm_resource").Reset().RunShell(kLocateOnNodeA);
    InstallFakeTool("/usr/bin/cibadmin").Reset().RunShell(kCibadminWithFailures);
  }

  // Skips (or fails under CI=true) when a program the test needs is not installed.
  static std::string Missing(const std::string &program, const std::string &package) {
    const CommandResult which =
        RunCommand({"/bin/sh", "-c", "command -v " + program}, "", std::nullopt, ChildStderr::kDiscard);
    if (which.exit_code == 0) return "";
    return program + " is missing (Debian package " + package + ")";
  }

  // promtool's verdict on a page; "" when it accepts it.
  std::string PromtoolRejects(const std::string &page) {
    WriteFile("/page.prom", page);
    const CommandResult check =
        RunCommand({"/bin/sh", "-c", "promtool check metrics <\"$0\" 2>&1", Path("/page.prom")});
    return check.exit_code == 0 ? "" : check.output;
  }

  // The sample lines of a page (no comments).
  static std::vector<std::string> Samples(const std::string &page) {
    std::vector<std::string> samples;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line))
      if (!line.empty() && line[0] != '#') samples.push_back(line);
    return samples;
  }
};

#define KOVAHA_REQUIRE_PROGRAM(program, package)            \
  do {                                                      \
    const std::string missing_ = Missing(program, package); \
    if (!missing_.empty()) {                                \
      if (InCi()) FAIL() << missing_;                       \
      GTEST_SKIP() << missing_;                             \
    }                                                       \
  } while (0)

TEST_F(KovahactlObserveTest, MetricsGiveThePairAsPrometheusSeries) {
  BeNodeAOfAPairWithFailures();
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("1").Line("running:true");
  daemon.Start();
  const KovahactlRun run = Kovahactl({"metrics"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  const char *const expected[] = {
      "kovaha_up{source=\"pacemaker\"} 1",
      "kovaha_up{source=\"corosync\"} 1",
      "kovaha_up{source=\"sync\"} 1",
      "kovaha_node_status{host=\"host0\",node=\"nodeA\",side=\"local\",status=\"online\"} 1",
      "kovaha_node_status{host=\"host1\",node=\"nodeB\",side=\"remote\",status=\"online\"} 1",
      "kovaha_pair_status{status=\"normal\"} 1",
      "kovaha_node_role{node=\"nodeA\",role=\"active\"} 1",
      "kovaha_resource_running{node=\"nodeA\",resource=\"SERV\"} 1",
      "kovaha_resource_running{node=\"nodeB\",resource=\"SERV\"} 0",
      "kovaha_resource_running{node=\"nodeB\",resource=\"DRBD\"} 1",
      "kovaha_resource_promoted{node=\"nodeA\",resource=\"DRBD\"} 1",
      "kovaha_resource_promoted{node=\"nodeB\",resource=\"DRBD\"} 0",
      "kovaha_resource_promoted{node=\"nodeA\",resource=\"CONF_SYNC\"} 1",
      "kovaha_failed_operations{node=\"nodeA\",side=\"local\"} 1",
      "kovaha_resource_failures{interval_ms=\"0\",node=\"nodeA\",operation=\"start\",resource=\"SERV\"} +Inf",
      "kovaha_resource_failures{interval_ms=\"31000\",node=\"nodeB\",operation=\"monitor\",resource=\"DRBD_\"} 2",
      "kovaha_ha_enabled 1",
      "kovaha_service_active 0",
      "kovaha_binding 0",
  };
  const std::vector<std::string> samples = Samples(run.out);
  for (const char *line : expected)
    EXPECT_NE(samples.end(), std::find(samples.begin(), samples.end(), line)) << line << "\n" << run.out;
  // Every series is kovaha_'s, named in a HELP and a TYPE line; none is written twice; a
  // resource the multi-state sets do not include has no promoted series.
  std::set<std::string> seen;
  for (const std::string &sample : samples) {
    const std::string series = sample.substr(0, sample.rfind(' '));
    const std::string name = series.substr(0, series.find('{'));
    EXPECT_EQ(0u, name.rfind("kovaha_", 0)) << sample;
    EXPECT_THAT(run.out, HasSubstr("# HELP " + name + " ")) << name;
    EXPECT_THAT(run.out, HasSubstr("# TYPE " + name + " gauge\n")) << name;
    EXPECT_TRUE(seen.insert(series).second) << "twice: " << series;
  }
  EXPECT_THAT(run.out, Not(HasSubstr("kovaha_resource_promoted{node=\"nodeA\",resource=\"SERV\"}")));
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\nkovaha_collection_duration_seconds [0-9.e-]+\n")));
  // The status section is read once per collection.
  int statusQueries = 0;
  for (const ToolCall &call : ToolCalls())
    if (call.tool == "/usr/bin/cibadmin" && call.argv.size() > 3 && call.argv[3] == "--scope") ++statusQueries;
  EXPECT_EQ(1, statusQueries);
  KOVAHA_REQUIRE_PROGRAM("promtool", "prometheus");
  EXPECT_EQ("", PromtoolRejects(run.out));
}

// The page is most needed when the pair is sick: it still comes, with the up series saying
// what could not be asked, and nothing the resource manager alone could say.
TEST_F(KovahactlObserveTest, WithPacemakerDownMetricsStillPrintWhatTheyCan) {
  BeNodeAOfAPairWithFailures();
  Remove("/usr/kova/kovaha/var/run/pacemaker.pid");
  ClearToolCalls();
  const KovahactlRun run = Kovahactl({"metrics"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  for (const char *line : {"kovaha_up{source=\"pacemaker\"} 0", "kovaha_up{source=\"corosync\"} 1",
                           "kovaha_up{source=\"sync\"} 0", "kovaha_ha_enabled 1", "kovaha_service_active 0",
                           "kovaha_binding 0", "kovaha_pair_status{status=\"standalone\"} 1"})
    EXPECT_THAT(run.out, HasSubstr(std::string("\n") + line + "\n"));
  int nodeSeries = 0;
  for (const std::string &sample : Samples(run.out)) nodeSeries += sample.rfind("kovaha_node_status{", 0) == 0;
  EXPECT_EQ(2, nodeSeries);
  for (const char *absent :
       {"kovaha_resource_running", "kovaha_resource_promoted", "kovaha_resource_failures", "kovaha_failed_operations"})
    EXPECT_THAT(run.out, Not(HasSubstr(absent)));
  for (const ToolCall &call : ToolCalls()) EXPECT_EQ("/usr/bin/crm_mon", call.tool);
  KOVAHA_REQUIRE_PROGRAM("promtool", "prometheus");
  EXPECT_EQ("", PromtoolRejects(run.out));
}

// Both nodes configured under one name (a mistake while binding): every series still comes
// once, so one odd setting does not make the whole page unreadable.
TEST_F(KovahactlObserveTest, ANameConfiguredTwiceStillGivesAReadablePage) {
  BeNodeAOfAPairWithFailures();
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeA"}});
  const KovahactlRun run = Kovahactl({"metrics"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\nkovaha_resource_running{node=\"nodeA\",resource=\"SERV\"} 1\n"));
  std::set<std::string> seen;
  for (const std::string &sample : Samples(run.out))
    EXPECT_TRUE(seen.insert(sample.substr(0, sample.rfind(' '))).second) << "twice: " << sample;
  KOVAHA_REQUIRE_PROGRAM("promtool", "prometheus");
  EXPECT_EQ("", PromtoolRejects(run.out));
}

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &size) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// The page a server on 127.0.0.1 serves at /metrics, or "" while it serves none.
std::string FetchMetrics(int port) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/metrics";
  return RunCommand({"/usr/bin/python3", "-c",
                     "import sys, urllib.request\n"
                     "sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=2).read().decode())",
                     url},
                    "", std::nullopt, ChildStderr::kDiscard)
      .output;
}

// The page is replaced whole and nothing else stays in the folder; node_exporter's textfile
// collector serves it without a scrape error.
TEST_F(KovahactlObserveTest, TextfileReplacesThePageForNodeExporter) {
  BeNodeAOfAPairWithFailures();
  const std::string dir = Path("/textfile");
  MakeDir("/textfile");
  for (int round = 0; round < 2; ++round) {
    const KovahactlRun run = Kovahactl({"metrics", "--textfile", dir});
    ASSERT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ("", run.out);
  }
  EXPECT_EQ(std::vector<std::string>{"kovaha.prom"}, ListDir("/textfile"));
  EXPECT_EQ(0644, FileMode("/textfile/kovaha.prom"));
  const std::string page = ReadFile("/textfile/kovaha.prom");
  EXPECT_THAT(page, HasSubstr("\nkovaha_pair_status{status=\"normal\"} 1\n"));
  // A folder that is not there: exit 2, the reason, nothing made.
  const KovahactlRun missing = Kovahactl({"metrics", "--textfile", dir + "/gone"});
  EXPECT_EQ(2, missing.exit_code);
  EXPECT_THAT(missing.err, HasSubstr("cannot create a temporary file beside " + dir + "/gone/kovaha.prom"));
  EXPECT_FALSE(Exists("/textfile/gone"));

  KOVAHA_REQUIRE_PROGRAM("prometheus-node-exporter", "prometheus-node-exporter");
  KOVAHA_REQUIRE_PROGRAM("python3", "python3");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ChildProcess exporter([&](ChildProcess::Control &) {
    const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(port);
    const std::string textfile = "--collector.textfile.directory=" + dir;
    execl("/usr/bin/prometheus-node-exporter", "prometheus-node-exporter", "--collector.disable-defaults",
          "--collector.textfile", textfile.c_str(), listen.c_str(), "--log.level=warn", nullptr);
    return 127;
  });
  std::string served;
  for (int tries = 0; tries < 100 && served.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    served = FetchMetrics(port);
  }
  ASSERT_FALSE(served.empty()) << "node_exporter served nothing on port " << port;
  EXPECT_THAT(served, HasSubstr("\nnode_textfile_scrape_error 0\n"));
  for (const std::string &sample : Samples(page)) {
    if (sample.rfind("kovaha_collection_duration_seconds", 0) != 0) {
      EXPECT_THAT(served, HasSubstr("\n" + sample + "\n"));
    }
  }
}

// Off a terminal the view is printed once; a bad interval is a usage error.
TEST_F(KovahactlObserveTest, WatchOffATerminalPrintsOneView) {
  BeNodeAOfAPairWithFailures();
  const KovahactlRun run = Kovahactl({"watch", "--interval", "1"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  for (const char *shown : {"kovaha pair: normal", "nodeA", "nodeB", "promoted: nodeA", "SERV start on nodeA",
                            "Failed operations: local yes, remote yes", "HA enabled: yes", "Last refresh: "})
    EXPECT_THAT(run.out, HasSubstr(shown));
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\n  nodeA +host0 +local +online +active\n"))) << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex("\n  nodeB +host1 +remote +online *\n"))) << run.out;
  for (const char *bad : {"0", "x", "3601"}) EXPECT_EQ(64, Kovahactl({"watch", "--interval", bad}).exit_code) << bad;
  // Neither prints JSON: asking for it is a usage error, not a page in another form.
  for (const char *verb : {"watch", "metrics"}) EXPECT_EQ(64, Kovahactl({verb, "--json"}).exit_code) << verb;
}

// A tmux session of its own (its own server socket in the sandbox), removed at the end.
class TmuxSession {
 public:
  TmuxSession(const std::string &socket, const std::vector<std::string> &command) : socket_(socket) {
    std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null", "new-session",
                                     "-d",   "-x", "120",   "-y", "45"};
    argv.insert(argv.end(), command.begin(), command.end());
    started_ = RunCommand(argv, "/usr/bin/tmux").exit_code == 0;
  }
  ~TmuxSession() {
    RunCommand({"tmux", "-S", socket_, "kill-server"}, "/usr/bin/tmux", std::nullopt, ChildStderr::kDiscard);
  }
  bool started() const { return started_; }
  std::string Screen() const {
    return RunCommand({"tmux", "-S", socket_, "capture-pane", "-p"}, "/usr/bin/tmux", std::nullopt,
                      ChildStderr::kDiscard)
        .output;
  }
  void SendKeys(const std::string &keys) const {
    RunCommand({"tmux", "-S", socket_, "send-keys", keys}, "/usr/bin/tmux");
  }

 private:
  std::string socket_;
  bool started_ = false;
};

// Waits up to seconds for the test to hold; true when it did.
template <typename Test>
bool Within(double seconds, Test test) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!test()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// In a real terminal: both nodes shown, a node going offline shown by the next refresh, q
// and Ctrl-C leave with exit 0 and the terminal back in its normal modes.
TEST_F(KovahactlObserveTest, WatchRedrawsInARealTerminalAndLeavesCleanly) {
  KOVAHA_REQUIRE_PROGRAM("tmux", "tmux");
  const std::string bin = std::string(std::getenv("KOVAHA_TEST_BIN_DIR")) + "/tools/kovahactl/kovahactl-testing";
  constexpr int kInterval = 2;
  const std::regex nodeBOnline("\n  nodeB +host1 +remote +online"), nodeBOffline("\n  nodeB +host1 +remote +offline");
  for (const char *key : {"q", "C-c"}) {
    SCOPED_TRACE(key);
    BeNodeAOfAPairWithFailures();
    Remove("/ended");
    MakeDir("/ended");
    // The shell after the view records how it ended and the terminal's modes.
    // Ctrl-C reaches the whole foreground group: the shell ignores it, as an interactive
    // one does while a command runs, so that it lives on to record the end.
    const std::string script =
        "trap '' INT; \"$0\" watch --interval " + std::to_string(kInterval) +
        "; echo $? >\"$1\"/exit; stty -a >\"$1\"/stty.part; mv \"$1\"/stty.part \"$1\"/stty; sleep 60";
    TmuxSession tmux(Path("/tmux.sock"),
                     {"env", "KOVAHA_SANDBOX_ROOT=" + Root(), "/bin/sh", "-c", script, bin, Path("/ended")});
    ASSERT_TRUE(tmux.started());
    std::string screen;
    ASSERT_TRUE(Within(10, [&] { return std::regex_search(screen = tmux.Screen(), nodeBOnline); })) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("\n  nodeA +host0 +local +online +active"))) << screen;
    EXPECT_THAT(screen, HasSubstr("promoted: nodeA"));
    // One interval, and the collection that follows it (tens of milliseconds here, more under
    // the sanitizers on a loaded machine).
    InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: OFFLINE\n");
    EXPECT_TRUE(Within(kInterval + 2.5, [&] { return std::regex_search(screen = tmux.Screen(), nodeBOffline); }))
        << screen;
    EXPECT_THAT(screen, HasSubstr("kovaha pair: warning"));
    tmux.SendKeys(key);
    ASSERT_TRUE(Within(5, [&] { return Exists("/ended/stty"); })) << tmux.Screen();
    EXPECT_EQ("0\n", ReadFile("/ended/exit"));
    const std::string modes = ReadFile("/ended/stty");
    for (const char *mode : {"icanon", "echo", "icrnl", "opost"})
      EXPECT_TRUE(std::regex_search(modes, std::regex(std::string("(^|[ ;\n])") + mode + "([ ;\n]|$)")))
          << mode << modes;
  }
}

// --full names the node of each promoted instance and what failed where, in both forms.
TEST_F(KovahactlObserveTest, StatusFullNamesPromotedNodesAndFailedOperations) {
  BeNodeAOfAPairWithFailures();
  const KovahactlRun text = Kovahactl({"status", "--full"});
  ASSERT_EQ(0, text.exit_code) << text.err;
  EXPECT_THAT(text.out, HasSubstr("resources.DRBD.0=nodeA\nresources.DRBD.1=nodeB\n"));
  EXPECT_THAT(text.out, HasSubstr("promoted.CONF_SYNC=nodeA\npromoted.INFO_SET=nodeA\npromoted.DRBD=nodeA\n"
                                  "promoted.CHECKPOINT_LAST=nodeA\n"));
  EXPECT_THAT(text.out, HasSubstr("failed_operations.local=true\nfailed_operations.remote=true\n"
                                  "failures.0.resource=SERV\nfailures.0.operation=start\nfailures.0.interval_ms=0\n"
                                  "failures.0.node=nodeA\nfailures.0.fail_count=INFINITY\n"
                                  "failures.1.resource=DRBD_\nfailures.1.operation=monitor\n"
                                  "failures.1.interval_ms=31000\nfailures.1.node=nodeB\nfailures.1.fail_count=2\n"));
  const KovahactlRun json = Kovahactl({"status", "--full", "--json"});
  ASSERT_EQ(0, json.exit_code) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ("nodeA", document["promoted"]["DRBD"]);
  EXPECT_FALSE(document["promoted"].contains("SERV"));
  EXPECT_EQ(nlohmann::json::parse(R"([{"resource":"SERV","operation":"start","interval_ms":"0","node":"nodeA",)"
                                  R"("fail_count":"INFINITY"},{"resource":"DRBD_","operation":"monitor",)"
                                  R"("interval_ms":"31000","node":"nodeB","fail_count":"2"}])"),
            document["failures"]);
  // Nothing promoted, and the resource tool or the CIB not answering, are told apart.
  InstallFakeTool("/usr/bin/crm_resource").Reset().RunShell(R"(case "$*" in
  "--resource DRBD --locate") echo "resource DRBD is running on: nodeA"; echo "resource DRBD is running on: nodeB" ;;
  *" --locate") exit 1 ;;
esac)");
  InstallFakeTool("/usr/bin/cibadmin").Reset().Reply("", 1);
  const nlohmann::json sick = nlohmann::json::parse(Kovahactl({"status", "--full", "--json"}).out);
  EXPECT_EQ("", sick["promoted"]["DRBD"]);
  EXPECT_TRUE(sick["promoted"]["CONF_SYNC"].is_null());
  EXPECT_TRUE(sick["failures"].is_null());
}

// Against the real resource tool and cibadmin on a file CIB: DRBD promoted on nodeA as
// Pacemaker 2.1 reports it ("Promoted"), and a start failure of SERV counted on nodeA.
TEST_F(KovahactlObserveTest, PromotedNodeAndFailuresAsRealPacemakerReportsThem) {
  KOVAHA_REQUIRE_REAL_PACEMAKER();
  BeNodeAOfAPairWithFailures();
  UseFileCib();
  BindRealTool("/usr/bin/crm_resource", kRealCrmResource);
  BindRealTool("/usr/bin/cibadmin", kRealCibadmin);
  CibCreate("nodes", R"(<node id="1" uname="nodeA"/>)");
  CibCreate("nodes", R"(<node id="2" uname="nodeB"/>)");
  CibCreate("resources", R"(<clone id="DRBD"><meta_attributes id="DRBD-meta">)"
                         R"(<nvpair id="DRBD-promotable" name="promotable" value="true"/></meta_attributes>)"
                         R"(<primitive id="DRBD_" class="ocf" provider="pacemaker" type="Stateful"/></clone>)");
  const auto history = [](const char *node, const char *op, int call) {
    return std::string(R"(<lrm id=")") + node +
           R"("><lrm_resources><lrm_resource id="DRBD_" class="ocf" )"
           R"(provider="pacemaker" type="Stateful"><lrm_rsc_op id="DRBD__last_0" operation_key="DRBD__)" +
           op + R"(_0" operation=")" + op +
           R"(" crm-debug-origin="test" crm_feature_set="3.0" transition-key="1:1:0:t" )"
           R"(transition-magic="0:0;1:1:0:t" call-id=")" +
           std::to_string(call) +
           R"(" rc-code="0" op-status="0" interval="0" exec-time="1" queue-time="0" op-digest="x"/>)"
           R"(</lrm_resource></lrm_resources></lrm>)";
  };
  CibCreate("status", R"(<node_state id="1" uname="nodeA" in_ccm="true" crmd="online" join="member" )"
                      R"(expected="member"><transient_attributes id="1"><instance_attributes id="status-1">)"
                      R"(<nvpair id="status-1-fail-count-SERV.start_0" name="fail-count-SERV#start_0" )"
                      R"(value="INFINITY"/></instance_attributes></transient_attributes>)" +
                          history("1", "promote", 5) + "</node_state>");
  CibCreate("status", R"(<node_state id="2" uname="nodeB" in_ccm="true" crmd="online" join="member" )"
                      R"(expected="member">)" +
                          history("2", "start", 4) + "</node_state>");
  const KovahactlRun metrics = Kovahactl({"metrics"});
  ASSERT_EQ(0, metrics.exit_code) << metrics.err;
  for (const char *line : {"kovaha_resource_running{node=\"nodeA\",resource=\"DRBD\"} 1",
                           "kovaha_resource_running{node=\"nodeB\",resource=\"DRBD\"} 1",
                           "kovaha_resource_promoted{node=\"nodeA\",resource=\"DRBD\"} 1",
                           "kovaha_resource_promoted{node=\"nodeB\",resource=\"DRBD\"} 0",
                           "kovaha_failed_operations{node=\"nodeA\",side=\"local\"} 1",
                           "kovaha_failed_operations{node=\"nodeB\",side=\"remote\"} 0",
                           "kovaha_resource_failures{interval_ms=\"0\",node=\"nodeA\",operation=\"start\","
                           "resource=\"SERV\"} +Inf"})
    EXPECT_THAT(metrics.out, HasSubstr(std::string("\n") + line + "\n"));
  const KovahactlRun full = Kovahactl({"status", "--full"});
  EXPECT_THAT(full.out, HasSubstr("promoted.DRBD=nodeA\n"));
  EXPECT_THAT(full.out, HasSubstr("failures.0.resource=SERV\nfailures.0.operation=start\n"));
}

// The shipped example rules load, and their unit tests (each alert fires after its hold
// time, on the series the page carries) pass.
TEST_F(KovahactlObserveTest, ExampleAlertRulesCheckAndPassTheirUnitTests) {
  KOVAHA_REQUIRE_PROGRAM("promtool", "prometheus");
  const CommandResult check = RunCommand({"/bin/sh", "-c", "promtool check rules \"$0\" 2>&1", KOVAHA_ALERT_RULES});
  EXPECT_EQ(0, check.exit_code) << check.output;
  const CommandResult test = RunCommand({"/bin/sh", "-c", "promtool test rules \"$0\" 2>&1", KOVAHA_ALERT_RULES_TEST});
  EXPECT_EQ(0, test.exit_code) << test.output;
}

}  // namespace
}  // namespace kovaha::test
