// SPDX-License-Identifier: LGPL-2.1-or-later
#include "live/fault_probe.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/fixed_paths.h"
#include "facts/state_status_names.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

// Set by the tier's CMakeLists.
constexpr char kCrmMonTruth[] = KOVAHA_LIVE_CRM_MON_TRUTH;

// Healthy() wants each of these running on the node that does not run DUMMY_END.
const std::vector<std::string> kReplicated = {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"};

// The library's own names; a value outside its table shows as its number, so that it
// cannot pass for "unknown".
std::string StatusName(int status) {
  // The range is checked before the lookup, so a status outside it appears as digits and matches
  // no expected word.
  return status >= NODE_STATUS_UNKNOWN && status <= NODE_STATUS_ERROR ? kovaha::NodeStatusNameOf(status)
                                                                      : std::to_string(status);
}

std::string ClusterName(int status) {
  const std::string name = kovaha::ClusterStatusNameOf(status);
  return name == kovaha::kUnknownName ? std::to_string(status) : name;
}

std::string RoleName(int role) {
  // The real unknown role is answered first; after that, an unknown name from the table can only
  // mean a value it does not hold, which is shown as a number.
  if (role == NODE_ROLE_UNKNOWN) return kovaha::kUnknownName;
  const std::string name = kovaha::NodeRoleNameOf(role);
  return name == kovaha::kUnknownName ? std::to_string(role) : name;
}

// The rest of the report's line that begins with prefix, or "" when there is none.
std::string LineAfter(const std::string &report, const std::string &prefix) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // The match counts only at the start of the line. Callers end the prefix with a space, so a
    // node's name does not match a longer name that begins with it.
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

std::string OtherOf(const std::string &node) { return node == kHost0 ? kHost1 : kHost0; }

// One round's answers, each call timed.
Answer Ask(double &longest, int &calls) {
  Answer a;
  auto timed = [&](auto call) {
    const double start = Now();
    const int result = call();
    longest = std::max(longest, Now() - start);
    ++calls;
    return result;
  };
  a.local_status = timed([] { return HANodeStatusGet(NODE_TYPE_LOCAL); });
  a.remote_status = timed([] { return HANodeStatusGet(NODE_TYPE_REMOTE); });
  a.cluster_status = timed([] { return HAStatusGet(); });
  a.local_role = timed([] { return HANodeRoleTypeGet(NODE_TYPE_LOCAL); });
  a.remote_role = timed([] { return HANodeRoleTypeGet(NODE_TYPE_REMOTE); });
  return a;
}

// A sample as one line of the samples file: the figures, then the truth's lines joined by ';'.
std::string Encode(const Sample &s) {
  std::string report = s.truth.report;
  // The samples file holds one sample a line, so the report's line breaks must go; Decode turns
  // each ';' back into one.
  std::replace(report.begin(), report.end(), '\n', ';');
  char head[160];
  // The order of the ten figures is the order in which Decode reads them, so both change together.
  // The space at the end divides the last figure from the report.
  snprintf(head, sizeof head, "%.3f %d %.3f %d %d %d %d %d %d %d ", s.at, s.agree ? 1 : 0, s.longest_call, s.calls,
           s.answer.local_status, s.answer.remote_status, s.answer.cluster_status, s.answer.local_role,
           s.answer.remote_role, s.truth.stack_up ? 1 : 0);
  return head + report + "\n";
}

bool Decode(const std::string &line, Sample &s) {
  std::istringstream in(line);
  int agree = 0, stack_up = 0;
  // A line with fewer than ten readable figures is refused, and Samples() leaves it out.
  if (!(in >> s.at >> agree >> s.longest_call >> s.calls >> s.answer.local_status >> s.answer.remote_status >>
        s.answer.cluster_status >> s.answer.local_role >> s.answer.remote_role >> stack_up)) {
    return false;
  }
  s.agree = agree == 1;
  s.truth.stack_up = stack_up == 1;
  std::string report;
  // Takes the single space after the last figure. Left in, it would begin the report, and its
  // first line would no longer match in LineAfter or Runs.
  in.get();
  std::getline(in, report);
  std::replace(report.begin(), report.end(), ';', '\n');
  s.truth.report = report;
  return true;
}

void WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

}  // namespace

// The steady clock does not jump when the wall clock is set. Times taken in a child process are
// compared with the test's own, which works because the processes on one machine read the same
// clock.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Must keep the very form of Truth::Expected(), since the probe compares the two as strings.
std::string Answer::Text() const {
  return "local " + StatusName(local_status) + " " + RoleName(local_role) + ", remote " + StatusName(remote_status) +
         " " + RoleName(remote_role) + ", cluster " + ClusterName(cluster_status);
}

std::string Truth::WordsOf(const std::string &node) const { return LineAfter(report, "node " + node + " "); }

bool Truth::Runs(const std::string &resource, const std::string &node) const {
  // The line breaks on both sides make this a whole-line match, at the report's first and last
  // line too: a search for "running DRBD nodeA" does not find "running DRBD nodeA2".
  return ("\n" + report + "\n").find("\nrunning " + resource + " " + node + "\n") != std::string::npos;
}

// Healthy means one full pair: DUMMY_END on one node only, both nodes plainly "online", the
// replicated resources on the other node and DUMMY_START not there. Active() stops at the first
// node it finds, hence the separate check that the other does not run DUMMY_END as well.
bool Truth::Healthy() const {
  const std::string active = Active();
  if (!stack_up || active.empty() || Runs("DUMMY_END", OtherOf(active))) return false;
  if (WordsOf(kHost0) != "online" || WordsOf(kHost1) != "online") return false;
  for (const std::string &set : kReplicated) {
    if (!Runs(set, OtherOf(active))) return false;
  }
  return !Runs("DUMMY_START", OtherOf(active));
}

std::string Truth::Active() const {
  for (const char *node : {kHost0, kHost1}) {
    if (Runs("DUMMY_END", node)) return node;
  }
  return "";
}

std::string Truth::Text() const {
  if (!stack_up) return "stack down";
  if (report.empty()) return "no truth";
  auto words = [this](const char *node) {
    const std::string w = WordsOf(node);
    return std::string(node) + " " + (w.empty() ? "not listed" : w);
  };
  std::string text = words(kHost0) + ", " + words(kHost1);
  for (const char *node : {kHost0, kHost1}) {
    if (Runs("DUMMY_END", node)) text += ", chain on " + std::string(node);
  }
  return text;
}

std::string Truth::Expected() const {
  const std::string local = LineAfter(report, "local "), remote = LineAfter(report, "remote "),
                    cluster = LineAfter(report, "cluster ");
  // With a part missing there is no expectation. The empty result equals no Answer::Text(), so
  // such a sample cannot agree by accident.
  if (local.empty() || remote.empty() || cluster.empty()) return "";
  return "local " + local + ", remote " + remote + ", cluster " + cluster;
}

Truth ReadTruth(const std::string &node_dir, const std::string &self) {
  Truth truth;
  // The stack counts as up only when both daemons have a recorded pid; one alone is taken as down,
  // and the truth command is told so.
  truth.stack_up = !RecordedPid(node_dir, "corosync.pid").empty() && !RecordedPid(node_dir, "pacemakerd.pid").empty();
  std::vector<std::string> argv = {kCrmMonTruth, "--self", self, "--peer", OtherOf(self)};
  if (!truth.stack_up) argv.push_back("--stack-down");
  const CommandResult r = RunCommand(argv, "", std::nullopt, ChildStderr::kDiscard);
  // A failed command leaves the report empty, which Text() shows as "no truth" when the stack is
  // up, and Expected() as "".
  if (r.exit_code == 0) truth.report = r.output;
  while (!truth.report.empty() && truth.report.back() == '\n') truth.report.pop_back();
  return truth;
}

// Puts the node's name and its daemons' pids where the library looks for them under root. A daemon
// with no recorded pid gets a file holding just a line break. The files are a snapshot, so they
// are written again when the pids change.
void WriteNodeView(const std::string &root, const LiveNode &node) {
  WriteText(root + kovaha::kPathHostnameOriginalTmp, node.name);
  WriteText(root + kovaha::kPathCorosyncPid, RecordedPid(node.dir, "corosync.pid") + "\n");
  WriteText(root + kovaha::kPathPacemakerPid, RecordedPid(node.dir, "pacemakerd.pid") + "\n");
}

Probe::Probe(const LiveNode &node, const std::string &root)
    : node_(node), samples_path_(root + "/probe-" + node.name), stop_path_(samples_path_ + ".stop") {
  // Both files must go before the child starts: samples are appended, so old ones would mix with
  // the new, and a stop file left behind would end the loop before its first round.
  unlink(samples_path_.c_str());
  unlink(stop_path_.c_str());
  const std::string holder = RecordedPid(node.dir, "holder.pid");
  child_ = std::make_unique<ChildProcess>([this, root, holder](ChildProcess::Control &) {
    EndWithParent();
    if (holder.empty() || !JoinNamespacesOf(holder).empty()) return 125;
    setenv(kovaha::kSandboxRootVariable, root.c_str(), 1);
    FILE *out = fopen(samples_path_.c_str(), "ae");
    if (out == nullptr) return 126;
    while (access(stop_path_.c_str(), F_OK) != 0) {
      Sample s;
      s.at = Now();
      // The cluster may change while the library is being asked, so the truth is read on both
      // sides of the answer and either one will do. If a node goes from online to offline in
      // between, both answers agree; one that fits neither reading does not.
      const Truth before = ReadTruth(node_.dir, node_.name);
      s.answer = Ask(s.longest_call, s.calls);
      s.truth = ReadTruth(node_.dir, node_.name);
      const std::string answered = s.answer.Text();
      s.agree = answered == before.Expected() || answered == s.truth.Expected();
      ClearLogs();  // the capture would otherwise keep every line of the loop
      fputs(Encode(s).c_str(), out);
      // Samples() reads the file from the test's process while the probe runs, and a probe that is
      // killed loses what is still in its buffer.
      fflush(out);
      // The period counts from the start of the round. A round that takes longer than the period
      // is followed by the next without a rest.
      const double rest = s.at + kProbePeriodSeconds - Now();
      if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
    fclose(out);
    return 0;
  });
}

Probe::~Probe() { unlink(stop_path_.c_str()); }

std::vector<Sample> Probe::Samples() const {
  std::vector<Sample> samples;
  std::ifstream in(samples_path_);
  for (std::string line; std::getline(in, line);) {
    Sample s;
    if (Decode(line, s)) samples.push_back(s);
  }
  return samples;
}

bool Probe::Stop(int seconds) {
  // The file's presence is the signal, its content does not matter. The probe looks for it between
  // rounds, so seconds must cover a whole round and its rest.
  WriteText(stop_path_, "");
  if (!ChildEndsWithin(*child_, seconds)) {
    ADD_FAILURE() << "the probe on " << node_.name << " did not end within " << seconds << "s";
    child_.reset();  // killed by its pid
    return false;
  }
  const int result = child_->Wait();
  EXPECT_EQ(0, result) << "the probe on " << node_.name << " ended with " << result;
  return result == 0;
}

// Polls rather than blocks, so a hung child costs the test no more than about the given seconds. A
// waitid that fails also counts as ended.
bool ChildEndsWithin(const ChildProcess &child, int seconds) {
  const double until = Now() + seconds;
  for (;;) {
    // Zeroed for each try: with WNOHANG, waitid also returns 0 when the child still runs, and
    // si_pid staying 0 is what tells the two apart.
    siginfo_t info = {};
    // WNOWAIT: the child stays for its owner to reap.
    if (waitid(P_PID, child.pid(), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return true;
    if (Now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// To be called first thing in the child itself, as the setting is not inherited over a fork.
// Without it a test that dies would leave its endless loops running.
void EndWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace kovaha::test
