#include "live/live_node_fixture.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame/fixed_paths.h"
#include "frame/raii.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

// Set by the tier's CMakeLists: the node's folder and the monitor adapter.
constexpr char kNodeDir[] = KOVAHA_LIVE_NODE_DIR;
constexpr char kCrmMonAdapter[] = KOVAHA_LIVE_CRM_MON_ADAPTER;

// Field 22 of /proc/PID/stat, "" when the process is gone.
std::string StartTime(const std::string &pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) return field;
  }
  return "";
}

// The pid a file of the set-up names ("PID STARTTIME"), when that process still runs.
std::string RecordedPid(const char *name) {
  std::ifstream in(std::string(kNodeDir) + "/" + name);
  std::string pid, started;
  if (!(in >> pid >> started) || StartTime(pid) != started) return "";
  return pid;
}

struct LiveNode {
  std::string corosync;
  std::string pacemakerd;
  std::string error;  // why the process could not join the node; "" once it has
};

// Joins the node's network, UTS and mount namespaces, once per process: the library's
// tools, the monitor adapter and this test's own checks then all reach that node.
const LiveNode &JoinLiveNode() {
  static const LiveNode node = [] {
    LiveNode n;
    n.corosync = RecordedPid("corosync.pid");
    n.pacemakerd = RecordedPid("pacemakerd.pid");
    if (n.corosync.empty() || n.pacemakerd.empty()) {
      n.error = std::string("the live node is not running in ") + kNodeDir +
                " (its set-up, the ctest test live_node_start, starts it)";
      return n;
    }
    char cwd[PATH_MAX];
    const bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
    // The mount namespace last: entering it moves this process's root and working folder.
    for (const char *ns : {"net", "uts", "mnt"}) {
      const std::string path = "/proc/" + n.corosync + "/ns/" + ns;
      UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd.valid() || setns(fd.get(), 0) != 0) {
        n.error = "cannot join " + path + ": " + strerror(errno);
        return n;
      }
    }
    if (have_cwd && chdir(cwd) != 0) n.error = std::string("chdir ") + cwd + ": " + strerror(errno);
    return n;
  }();
  return node;
}

// Runs a real tool for the test's own checks with its standard error silenced: the tools
// complain on every miss ("resource X is NOT running", "Call cib_query failed"), and a
// check that polls would bury a failure's output under those lines.
CommandResult RunQuietly(const std::vector<std::string> &argv) {
  UniqueFd saved(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  UniqueFd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  const bool quiet = saved.valid() && null.valid() && dup2(null.get(), STDERR_FILENO) >= 0;
  CommandResult result = RunCommand(argv);
  if (quiet) dup2(saved.get(), STDERR_FILENO);
  return result;
}

bool Contains(const std::vector<std::string> &list, const std::string &item) {
  for (const std::string &entry : list) {
    if (entry == item) return true;
  }
  return false;
}

}  // namespace

void LiveNodeTest::SetUp() {
  SandboxTest::SetUp();
  if (HasFatalFailure()) return;
  KOVAHA_REQUIRE_ROOT();
  const LiveNode &node = JoinLiveNode();
  if (!node.error.empty()) {
    if (InCi()) FAIL() << node.error;
    GTEST_SKIP() << node.error;
  }
  UseRealSleep(true);
  EnableHa();
  SetOwnHostname(kNode);
  WriteHaConf({{"host0", kNode}, {"host1", ""}});
  WriteFile(kovaha::kPathCorosyncPid, node.corosync + "\n");
  WriteFile(kovaha::kPathPacemakerPid, node.pacemakerd + "\n");
  // No CIB_file here (unlike SandboxTest::BindRealTool): the tools talk to the live node.
  for (const auto &[fixed, real] : {std::pair{kovaha::kPathCibadmin, kRealCibadmin},
                                    std::pair{kovaha::kPathCrmResource, kRealCrmResource},
                                    std::pair{kovaha::kPathCrmNode, kRealCrmNode},
                                    std::pair{kovaha::kPathCrm, kRealCrm}}) {
    InstallFakeTool(fixed).RunProgram(real);
  }
  InstallFakeTool(kovaha::kPathCrmMon).RunProgram(kCrmMonAdapter);
}

void LiveNodeTest::StartFromActiveChain() {
  const bool clean = MonitorLine() == std::string(kNode) + ": ONLINE" &&
                     Contains(ListedResources(), "DUMMY_END") &&
                     !CibHas("//rsc_location[starts-with(@id,'RULE_') or starts-with(@id,'cli-')]"
                             " | //nvpair[@name='target-role' or (@name='is-managed' and @value='false')]");
  if (!clean) {
    RunQuietly({kRealCrm, "node", "online", kNode});
    ASSERT_EQ(0, HACrmConfInit(FALSE)) << "the bootstrap configuration could not be applied";
  }
  ASSERT_TRUE(Eventually([] { return RunsOnNode("DUMMY_END"); }, 120))
      << "the chain did not start on " << kNode;
  ClearLogs();
  ClearToolCalls();
}

void LiveNodeTest::StartFromEmptyConfiguration() {
  // Erasing the whole CIB also drops a standby attribute; resources that ran become
  // orphans, which the cluster stops.
  ASSERT_EQ(0, RunQuietly({kRealCibadmin, "--erase", "--force"}).exit_code);
  ASSERT_TRUE(Eventually([] { return ListedResources().empty() && ResourcesRunningOnNode() == 0; }, 120))
      << "the node did not empty";
  ASSERT_EQ(std::string(kNode) + ": ONLINE", MonitorLine());
}

bool LiveNodeTest::Eventually(const std::function<bool()> &cond, int seconds) {
  for (int i = 0;; ++i) {
    if (cond()) return true;
    if (i >= seconds) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

std::string LiveNodeTest::Locate(const std::string &resource) {
  const CommandResult r = RunQuietly({kRealCrmResource, "--resource", resource, "--locate"});
  std::string lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (line.find(std::string("is running on: ") + kNode) != std::string::npos) lines += line + "\n";
  }
  return lines;
}

bool LiveNodeTest::RunsOnNode(const std::string &resource) { return !Locate(resource).empty(); }

bool LiveNodeTest::CibHas(const std::string &xpath) {
  return RunQuietly({kRealCibadmin, "--query", "--xpath", xpath}).exit_code == 0;
}

std::string LiveNodeTest::MonitorLine() {
  std::istringstream in(RunQuietly({kCrmMonAdapter}).output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(std::string(kNode) + ":", 0) == 0) return line;
  }
  return "";
}

std::vector<std::string> LiveNodeTest::ListedResources() {
  std::vector<std::string> names;
  const CommandResult r = RunQuietly({kRealCrmResource, "--list-raw"});
  if (r.exit_code != 0) return names;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

int LiveNodeTest::ResourcesRunningOnNode() {
  const std::string report = RunQuietly({kRealCrmMon, "--output-as=xml"}).output;
  const size_t node = report.find(std::string("<node name=\"") + kNode + "\" id=");
  if (node == std::string::npos) return -1;
  const std::string element = report.substr(node, report.find('>', node) - node);
  const std::string key = " resources_running=\"";
  const size_t at = element.find(key);
  return at == std::string::npos ? -1 : atoi(element.c_str() + at + key.size());
}

}  // namespace kovaha::test
