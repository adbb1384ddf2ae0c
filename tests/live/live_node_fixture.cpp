// SPDX-License-Identifier: LGPL-2.1-or-later
#include "live/live_node_fixture.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

// Set by the tier's CMakeLists.
constexpr char kCrmMonAdapter[] = KOVAHA_LIVE_CRM_MON_ADAPTER;

// Field 22 of /proc/PID/stat, "" when the process is gone.
std::string StartTime(const std::string &pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one. Skipping ") " lands on field 3, the state, which is why the loop
  // starts at 3.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
    if (i == 22) return field;
  }
  return "";
}

// Runs a real tool for the test's own checks with its standard error silenced: the tools
// complain on every miss ("resource X is NOT running", "Call cib_query failed"), and a
// check that polls would bury a failure's output under those lines.
CommandResult RunQuietly(const std::vector<std::string> &argv) {
  return RunCommand(argv, "", std::nullopt, ChildStderr::kDiscard);
}

}  // namespace

std::string RecordedPid(const std::string &dir, const char *name) {
  std::ifstream in(dir + "/" + name);
  std::string pid, started;
  // The file holds a pid and the start time of that process. Comparing the two catches a pid the
  // kernel has since given to another process; a missing file, a malformed one or a dead process
  // also gives "".
  if (!(in >> pid >> started) || StartTime(pid) != started) return "";
  return pid;
}

std::string JoinNamespacesOf(const std::string &pid) {
  char cwd[PATH_MAX];
  // Kept because joining a mount namespace resets the working folder to its root; the same path is
  // entered again afterwards and must exist there.
  const bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
  // The mount namespace last: entering it moves this process's root and working folder.
  for (const char *ns : {"net", "uts", "mnt"}) {
    const std::string path = "/proc/" + pid + "/ns/" + ns;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // setns() moves only the calling thread, and Linux refuses a mount namespace to a thread that
    // shares its root and working folder with others, so call this before starting threads. After
    // an error the process may have joined some of the namespaces already.
    if (!fd.valid() || setns(fd.get(), 0) != 0) return "cannot join " + path + ": " + strerror(errno);
  }
  if (have_cwd && chdir(cwd) != 0) return std::string("chdir ") + cwd + ": " + strerror(errno);
  return "";
}

void LiveNodeTest::SetUp() {
  SandboxTest::SetUp();
  if (HasFatalFailure()) return;
  KOVAHA_REQUIRE_ROOT();
  corosync_ = RecordedPid(self_.dir, "corosync.pid");
  pacemakerd_ = RecordedPid(self_.dir, "pacemakerd.pid");
  const std::string holder = RecordedPid(self_.dir, "holder.pid");
  std::string error;
  if (corosync_.empty() || pacemakerd_.empty() || holder.empty()) {
    error = "the live node is not running in " + self_.dir + " (the tier's set-up test starts it)";
  } else {
    // Once per process: every case of it runs on the same node.
    static const std::string joined = JoinNamespacesOf(holder);
    // The result is kept for the life of the process: a failed join is reported again by each
    // later case and not retried.
    error = joined;
  }
  if (!error.empty()) {
    // A missing node is an error in CI, where a skip could go unnoticed; elsewhere the case is
    // only skipped.
    if (InCi()) FAIL() << error;
    GTEST_SKIP() << error;
  }
  UseRealSleep(true);
  EnableHa();
  ViewFrom(self_, corosync_, pacemakerd_);
  // No CIB_file here (unlike SandboxTest::BindRealTool): the tools talk to the live node.
  for (const auto &[fixed, real] :
       {std::pair{kovaha::kPathCibadmin, kRealCibadmin}, std::pair{kovaha::kPathCrmResource, kRealCrmResource},
        std::pair{kovaha::kPathCrmNode, kRealCrmNode}, std::pair{kovaha::kPathCrm, kRealCrm}}) {
    InstallFakeTool(fixed).RunProgram(real);
  }
  // crm_mon's slot runs the adapter that MonitorLine() also uses, not the real tool.
  InstallFakeTool(kovaha::kPathCrmMon).RunProgram(kCrmMonAdapter);
}

void LiveNodeTest::ViewFrom(const LiveNode &node, const std::string &corosync, const std::string &pacemakerd) {
  SetOwnHostname(node.name);
  // host0 stays self_ and host1 stays peer_ whichever node is viewed, so both nodes see the same
  // pair; only the host name and the pids differ.
  WriteHaConf({{"host0", self_.name}, {"host1", peer_.name}});
  MarkClusterStackRunning(atoi(corosync.c_str()), atoi(pacemakerd.c_str()));
}

// A peer without a name means a cluster of one node.
std::vector<std::string> LiveNodeTest::Nodes() const {
  std::vector<std::string> nodes = {self_.name};
  if (!peer_.name.empty()) nodes.push_back(peer_.name);
  return nodes;
}

void LiveNodeTest::StartFromActiveChain(const std::string &active) {
  const std::vector<std::string> listed = ListedResources();
  // The configuration is reused only if the chain's last resource exists, no earlier test left a
  // constraint, target-role or unmanaged flag behind, and every node is plainly ONLINE. Otherwise
  // it is applied anew.
  bool clean = std::find(listed.begin(), listed.end(), "DUMMY_END") != listed.end() &&
               !CibHas(
                   "//rsc_location[starts-with(@id,'RULE_') or starts-with(@id,'cli-')]"
                   " | //nvpair[@name='target-role' or (@name='is-managed' and @value='false')]");
  for (const std::string &node : Nodes()) clean = clean && MonitorLine(node) == node + ": ONLINE";
  if (!clean) {
    for (const std::string &node : Nodes()) RunQuietly({kRealCrm, "node", "online", node});
    ASSERT_EQ(0, HACrmConfInit(FALSE)) << "the bootstrap configuration could not be applied";
  }
  ASSERT_TRUE(Eventually([] { return RunsOn("DUMMY_END", ""); }, 120)) << "the chain did not start";
  for (const std::string &other : Nodes()) {
    if (other == active) continue;
    // A standby of the other node moves the chain without leaving a constraint behind.
    if (RunsOn("DUMMY_END", other)) {
      RunQuietly({kRealCrm, "node", "standby", other});
      ASSERT_TRUE(Eventually([&] { return RunsOn("DUMMY_END", active); }, 120))
          << "the chain did not move to " << active;
      // Only once the chain has moved: with active set to nodeA and the chain on nodeB, nodeB goes
      // into standby, the chain reaches nodeA, and nodeB then returns to stand by.
      RunQuietly({kRealCrm, "node", "online", other});
    }
    ASSERT_TRUE(Eventually(
        [&] {
          for (const std::string &set : kReplicatedSets) {
            if (!RunsOn(set, other)) return false;
          }
          return true;
        },
        120))
        << other << " did not stand by";
  }
  // Checked again because bringing the other node back online could have moved the chain.
  ASSERT_TRUE(Eventually([&] { return RunsOn("DUMMY_END", active); }, 120)) << "the chain did not start on " << active;
  // The preparation's own log lines and tool calls must not count in the test that follows.
  ClearLogs();
  ClearToolCalls();
}

void LiveNodeTest::StartFromEmptyConfiguration() {
  // Erasing the whole CIB also drops standby attributes; resources that ran become
  // orphans, which the cluster stops. The erase drops the bootstrap's stonith-enabled=false
  // too, and with fencing on and no fencing device the scheduler does nothing at all, so
  // orphans of a chain that ran would stay: the test cluster has fencing off again at once.
  ASSERT_EQ(0, RunQuietly({kRealCibadmin, "--erase", "--force"}).exit_code);
  ASSERT_EQ(0, RunQuietly({kRealCrmAttribute, "--type", "crm_config", "--name", "stonith-enabled", "--update", "false"})
                   .exit_code);
  ASSERT_TRUE(Eventually(
      [&] {
        // ListedResources() is also empty when its query fails, so the count of each node has to
        // be 0 as well; an unreadable count is -1 and keeps the wait going.
        if (!ListedResources().empty()) return false;
        for (const std::string &node : Nodes()) {
          if (ResourcesRunningOn(node) != 0) return false;
        }
        return true;
      },
      120))
      << "the nodes did not empty";
  for (const std::string &node : Nodes()) ASSERT_EQ(node + ": ONLINE", MonitorLine(node));
}

int LiveNodeTest::AsPeer(const std::function<int()> &body) {
  const std::string corosync = RecordedPid(peer_.dir, "corosync.pid");
  const std::string pacemakerd = RecordedPid(peer_.dir, "pacemakerd.pid");
  const std::string holder = RecordedPid(peer_.dir, "holder.pid");
  if (corosync.empty() || pacemakerd.empty() || holder.empty()) {
    ADD_FAILURE() << "the peer is not running in " << peer_.dir;
    return -1;
  }
  // The child shares this sandbox: it rewrites the view for itself, this process puts its
  // own back once the child has ended.
  ChildProcess child([&](ChildProcess::Control &) {
    // Only the child joins the peer's namespaces. A result of 125 stands for a failed join, so
    // body should not return it for anything else.
    if (!JoinNamespacesOf(holder).empty()) return 125;
    ViewFrom(peer_, corosync, pacemakerd);
    return body();
  });
  const int result = child.Wait();
  ViewFrom(self_, corosync_, pacemakerd_);
  return result;
}

std::vector<std::string> BootstrapErrors() {
  std::vector<std::string> allowed = {kResetCountTimeout};
  if (!ShellHasMultiState())
    allowed.insert(allowed.end(), {"Failed to init default conf: 1.", "Retry to init default conf"});
  return allowed;
}

std::vector<std::string> LiveNodeTest::Errors() {
  std::vector<std::string> errors;
  for (const LogLine &line : Logs()) {
    // Takes LOG_ERR alone; neither warnings nor more severe priorities are collected.
    if (line.priority == LOG_ERR) errors.push_back(line.message);
  }
  return errors;
}

bool LiveNodeTest::Eventually(const std::function<bool()> &cond, int seconds) {
  // The condition is tried once more than there are sleeps: 120 seconds mean up to 121 tries, and
  // the time they take comes on top. With 0 it is tried once.
  for (int i = 0;; ++i) {
    if (cond()) return true;
    if (i >= seconds) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

std::string LiveNodeTest::Locate(const std::string &resource, const std::string &node) {
  const CommandResult r = RunQuietly({kRealCrmResource, "--resource", resource, "--locate"});
  std::string lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("is running on: ");
    if (at == std::string::npos) continue;
    const std::string where = line.substr(at + 15);
    // The 15 skipped characters are "is running on: ". Words may follow the node's name after a
    // space, so "nodeA" matches "nodeA" and "nodeA " plus a role but not "nodeAB". An empty node
    // accepts any line.
    if (node.empty() || where == node || where.rfind(node + " ", 0) == 0) lines += line + "\n";
  }
  return lines;
}

bool LiveNodeTest::RunsOn(const std::string &resource, const std::string &node) {
  return !Locate(resource, node).empty();
}

bool LiveNodeTest::NoneRunsOn(const std::vector<std::string> &resources, const std::string &node) {
  for (const std::string &resource : resources) {
    if (RunsOn(resource, node)) return false;
  }
  return true;
}

bool LiveNodeTest::CibHas(const std::string &xpath) {
  // cibadmin exits with an error when nothing matches the path, so its exit code is the answer.
  return RunQuietly({kRealCibadmin, "--query", "--xpath", xpath}).exit_code == 0;
}

std::string LiveNodeTest::MonitorLine(const std::string &node) {
  std::istringstream in(RunQuietly({kCrmMonAdapter}).output);
  for (std::string line; std::getline(in, line);) {
    // The colon is part of the match, so that "nodeA" does not pick up a line for "nodeAB".
    if (line.rfind(node + ":", 0) == 0) return line;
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

int LiveNodeTest::ResourcesRunningOn(const std::string &node) {
  const std::optional<std::string> count = CrmMonAttribute("<node name=\"" + node + "\" id=", "resources_running");
  // -1 means the node or its count was not in the report, which keeps it apart from a node that
  // runs nothing.
  return count ? atoi(count->c_str()) : -1;
}

std::optional<std::string> LiveNodeTest::CrmMonAttribute(const std::string &opening, const std::string &attribute) {
  const std::string report = RunQuietly({kRealCrmMon, "--output-as=xml"}).output;
  const size_t at = report.find(opening);
  if (at == std::string::npos) return std::nullopt;
  // Cut at the end of the opening tag, so the attribute is not taken from a later element.
  const std::string element = report.substr(at, report.find('>', at) - at);
  // The leading space rejects attributes that merely end in this name. For resources_running="2"
  // the value returned is "2".
  const std::string key = " " + attribute + "=\"";
  const size_t key_at = element.find(key);
  if (key_at == std::string::npos) return std::nullopt;
  const size_t start = key_at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

}  // namespace kovaha::test
