// SPDX-License-Identifier: LGPL-2.1-or-later
#include "live/fault_scenario.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "live/fault_load.h"

namespace kovaha::test {

// RootOf() tells the nodes apart by address, not by name, so tests must pass these two objects
// themselves: a copy of kNodeA would be given nodeB's sandbox root.
const LiveNode kNodeA = {kHost0, KOVAHA_FAULTS_PAIR_DIR "/nodeA"};
const LiveNode kNodeB = {kHost1, KOVAHA_FAULTS_PAIR_DIR "/nodeB"};

namespace {

// Set by the tier's CMakeLists.
constexpr char kScript[] = KOVAHA_LIVE_NODE_SCRIPT;
constexpr char kTablePath[] = KOVAHA_FAULTS_TABLE;
// A run with a lag writes here, so its figures do not replace the table of an ordinary run.
constexpr char kLaggedTablePath[] = KOVAHA_FAULTS_LAGGED_TABLE;
constexpr char kCrmMonLagged[] = KOVAHA_LIVE_CRM_MON_LAGGED;
constexpr char kCorosyncCmapctl[] = "/usr/sbin/corosync-cmapctl";

constexpr int kCallers = 8;
// Beyond these a call hangs or the cluster does not settle: failures, not bounds.
constexpr int kHangSeconds = 120;
constexpr int kSettleSeconds = 150;

// The lag KOVAHA_FAULTS_LAG asks for, 0 without one.
double Lag() {
  const char *lag = getenv("KOVAHA_FAULTS_LAG");
  // atof() gives 0 for text that is not a number, and the callers test for > 0, so such a value or
  // a negative one means no lag.
  return lag != nullptr ? atof(lag) : 0;
}

// One row of the table; a figure below 0 was not measured.
struct Row {
  std::string scenario;
  double detection = -1, detection_bound = -1;
  double heal = -1, heal_bound = -1;
  double disagreement = -1, disagreement_bound = -1;
  double longest_call = 0;
  long calls = 0;
  std::string within = "-";  // "yes" or "no": every figure within its bound
};

// The rows outlive the fixture, which googletest builds anew for each case; the table is printed
// once, after the last case.
std::vector<Row> &Rows() {
  static std::vector<Row> rows;
  return rows;
}

std::vector<std::string> &Notes() {
  static std::vector<std::string> notes;
  return notes;
}

ClusterTimings &Timings() {
  static ClusterTimings timings;
  return timings;
}

std::string Figure(double value, double bound) {
  // Without a bound the figure stands alone. Figure(3.24, 38) gives "3.2 (≤ 38.0)"; an unmeasured
  // figure with a bound gives "- (≤ 38.0)".
  return bound < 0 ? Seconds(value) : Seconds(value) + " (≤ " + Seconds(bound) + ")";
}

std::string Table() {
  std::ostringstream out;
  out << "| scenario | detection s | heal s | longest disagreement s | longest call s | calls made | within bounds |\n"
      << "|---|---|---|---|---|---|---|\n";
  for (const Row &r : Rows()) {
    out << "| " << r.scenario << " | " << Figure(r.detection, r.detection_bound) << " | "
        << Figure(r.heal, r.heal_bound) << " | " << Figure(r.disagreement, r.disagreement_bound) << " | "
        << Seconds(r.longest_call) << " | " << r.calls << " | " << r.within << " |\n";
  }
  const ClusterTimings &t = Timings();
  out << "\nBounds, from this cluster's own timings: Corosync token timeout " << Seconds(t.token)
      << " s, the chain's monitor interval " << Seconds(t.monitor_interval) << " s, the probe's period "
      << Seconds(kProbePeriodSeconds)
      << " s (the longest gap between a node's rounds when that was longer). Detection ≤ the fault's own commands"
         " + token timeout + monitor interval + probe period; heal ≤ the repair's own commands + the same three;"
         " a disagreement ≤ one monitor interval.\n";
  if (Lag() > 0) out << "\nThe library's monitor served output " << Seconds(Lag()) << " s old (KOVAHA_FAULTS_LAG).\n";
  for (const std::string &note : Notes()) out << "\n" << note << "\n";
  return out.str();
}

class TablePrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Rows().empty()) return;  // every case skipped: keep the last table
    const std::string table = Table();
    printf("\n%s", table.c_str());
    std::ofstream(Lag() > 0 ? kLaggedTablePath : kTablePath, std::ios::trunc) << table;
  }
};
::testing::Environment *const kTablePrinter = ::testing::AddGlobalTestEnvironment(new TablePrinter);

// A monitor interval as the CIB writes it ("30s", "30", "1m", "500ms"), in seconds.
double IntervalSeconds(const std::string &text) {
  // atof() stops at the unit, so the suffix only picks the factor: "500ms" gives 0.5, "1m" gives
  // 60, and "30s" and "30" both fall through to 30.
  const double value = atof(text.c_str());
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) return value / 1000;
  if (!text.empty() && text.back() == 'm') return value * 60;
  if (!text.empty() && text.back() == 'h') return value * 3600;
  return value;
}

// The timings of the cluster this process's node runs in.
ClusterTimings ReadTimings() {
  ClusterTimings t;
  const CommandResult token =
      RunCommand({kCorosyncCmapctl, "-g", "runtime.config.totem.token"}, "", std::nullopt, ChildStderr::kDiscard);
  const size_t eq = token.output.find("= ");
  // The tool prints "key (type) = value" in milliseconds, so "= 3000" becomes 3.0 seconds. After a
  // failed command or unexpected output the token stays -1, which SetUp() turns into a failure.
  if (token.exit_code == 0 && eq != std::string::npos) t.token = atof(token.output.c_str() + eq + 2) / 1000;
  std::string xpath = "//primitive[";
  for (size_t i = 0; i < kChainPrimitives.size(); ++i) {
    // Joins the ids into one condition: ids X and Y give //primitive[@id='X' or @id='Y'], so one
    // query fetches the monitor operations of the whole chain.
    xpath += (i > 0 ? " or @id='" : "@id='") + kChainPrimitives[i] + "'";
  }
  xpath += "]/operations/op[@name='monitor']";
  const CommandResult ops =
      RunCommand({kRealCibadmin, "--query", "--xpath", xpath}, "", std::nullopt, ChildStderr::kDiscard);
  // The leading space keeps the pattern from matching an attribute whose name merely ends in
  // "interval".
  static const std::regex kInterval(" interval=\"([^\"]*)\"");
  for (std::sregex_iterator it(ops.output.begin(), ops.output.end(), kInterval), end; it != end; ++it) {
    // The slowest monitor counts, because a failure of its resource takes longest to notice:
    // intervals of 10s and 30s give 30. Without any match the value stays -1.
    t.monitor_interval = std::max(t.monitor_interval, IntervalSeconds((*it)[1].str()));
  }
  return t;
}

// The last n rounds agree, on one unchanged truth.
bool Steady(const std::vector<Sample> &samples, double since, size_t n = 3) {
  // Rounds are ordered oldest first, so when the first of the last n began at or after since, the
  // others did too. The size test must come first, or the unsigned subtraction would wrap.
  if (samples.size() < n || samples[samples.size() - n].at < since) return false;
  for (size_t i = samples.size() - n; i < samples.size(); ++i) {
    if (!samples[i].agree || samples[i].truth.report != samples.back().truth.report ||
        samples[i].truth.stack_up != samples.back().truth.stack_up) {
      return false;
    }
  }
  return true;
}

// Seconds from the fault until the node's answers matched a truth that shows it; -1 when
// the node's truth never changed.
double DetectionOf(const std::vector<Sample> &samples, double fault_at, double heal_at) {
  // The last round that began before the fault is the baseline the truth is compared with; without
  // such a round nothing can be detected and the result is -1.
  const Sample *before = nullptr;
  for (const Sample &s : samples) {
    if (s.at < fault_at) {
      before = &s;
      continue;
    }
    // Rounds from the heal on are left out, or the change the repair causes would pass for
    // detection of the fault.
    if (s.at >= heal_at) break;
    // The first agreeing round with a changed truth counts, even if the cluster is still moving.
    // With the fault at 100, an unchanged round at 100.5, a changed but disagreeing one at 101.5
    // and an agreeing one at 102.5 give 2.5.
    if (before != nullptr && s.agree &&
        (s.truth.report != before->truth.report || s.truth.stack_up != before->truth.stack_up)) {
      return s.at - fault_at;
    }
  }
  return -1;
}

// Seconds from the heal until the node's answers matched a healthy pair for good.
double HealOf(const std::vector<Sample> &samples, double heal_at) {
  double healed = -1;
  for (const Sample &s : samples) {
    if (s.at < heal_at) continue;
    if (s.agree && s.truth.Healthy()) {
      if (healed < 0) healed = s.at - heal_at;
    } else {
      // A relapse discards the earlier figure, so only the last unbroken run of good rounds
      // counts. With the heal at 200, good at 203, bad at 204 and good from 206 on, the result is
      // 6; a bad last round leaves -1.
      healed = -1;
    }
  }
  return healed;
}

// Every stretch of rounds whose answers disagreed with the truth, for the record; returns
// the longest stretch in seconds (to the first round that agreed again).
double Disagreements(const Probe &probe, const std::vector<Sample> &samples, double fault_at) {
  double longest = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].agree) continue;
    size_t end = i;
    while (end + 1 < samples.size() && !samples[end + 1].agree) ++end;
    // Disagreeing rounds at 10, 11 and 12 followed by an agreeing one at 13 make 3 seconds. A
    // stretch still open at the last round is measured only to that round's start.
    const double until = end + 1 < samples.size() ? samples[end + 1].at : samples[end].at;
    longest = std::max(longest, until - samples[i].at);
    // Times are relative to the fault, so a stretch before it prints as negative. The answer and
    // truth shown are those of the stretch's last round.
    printf("  %s disagreed %.1f..%.1f s after the fault: answered %s; the truth (%s) gives %s\n", probe.Node().c_str(),
           samples[i].at - fault_at, until - fault_at, samples[end].answer.Text().c_str(),
           samples[end].truth.Text().c_str(), samples[end].truth.Expected().c_str());
    i = end;
  }
  return longest;
}

// The probe's period as it was kept: the longest gap between two rounds, at least the period
// it was asked for.
double ProbePeriod(const std::vector<Sample> &samples) {
  double period = kProbePeriodSeconds;
  // A round that overran its period widens the gap to the next one, and the bounds must allow for
  // that: starts at 5, 6 and 8.5 give 2.5.
  for (size_t i = 1; i < samples.size(); ++i) period = std::max(period, samples[i].at - samples[i - 1].at);
  return period;
}

}  // namespace

std::string Seconds(double s) {
  if (s < 0) return "-";
  char text[32];
  // Only the text is rounded; the bounds are checked on the full values, so 30.04 against a bound
  // of 30 fails though both print as "30.0".
  snprintf(text, sizeof text, "%.1f", s);
  return text;
}

void AddNote(const std::string &note) { Notes().push_back(note); }

void FaultsTest::SetUp() {
  const char *opt_in = getenv("KOVAHA_FAULTS");
  if (opt_in == nullptr || std::string(opt_in) != "1") GTEST_SKIP() << "faults tier: off (KOVAHA_FAULTS=1 runs it)";
  // A scenario before this one may have ended half-way.
  ReviveBoth();
  // The nodes must be revived before this: the base fixture looks for live daemons by their pid
  // files and fails or skips when one is down.
  LiveNodeTest::SetUp();
  // A failed assertion or a skip in the base SetUp() only returns from that function, so both have
  // to be checked here.
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(
      Eventually([] { return MonitorLine(kHost0) == "nodeA: ONLINE" && MonitorLine(kHost1) == "nodeB: ONLINE"; }, 120))
      << "the pair did not come back online";
  StartFromActiveChain(Self());
  if (HasFatalFailure()) return;
  // Read once and kept for the later cases. The base SetUp() has already moved this process into
  // its node's namespaces, so the tools reach that node's cluster.
  if (Timings().token < 0 || Timings().monitor_interval < 0) Timings() = ReadTimings();
  ASSERT_GT(Timings().token, 0) << "Corosync's token timeout could not be read (" << kCorosyncCmapctl << ")";
  ASSERT_GT(Timings().monitor_interval, 0) << "the chain's monitor interval could not be read from the CIB";
  // This replaces the monitor in the library's tool slot only; MonitorLine() runs the adapter
  // directly and stays current. It must come before the copy below, so that nodeB's sandbox gets
  // the lagged monitor too.
  if (Lag() > 0) InstallFakeTool(kovaha::kPathCrmMon).Reset().RunProgram(kCrmMonLagged);
  // nodeB's probe and callers see a sandbox of their own: its host name and pid files
  // are nodeB's.
  peer_root_ = Root() + "-" + Peer();
  ASSERT_EQ(0, RunCommand({"/bin/cp", "-a", Root(), peer_root_}).exit_code);
  WriteNodeView(peer_root_, kNodeB);
}

void FaultsTest::TearDown() {
  // googletest calls TearDown() even after SetUp() failed or skipped; an empty path means that
  // nodeB's sandbox was never named.
  if (!peer_root_.empty()) std::filesystem::remove_all(peer_root_);
  LiveNodeTest::TearDown();
}

void FaultsTest::Script(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {kScript};
  argv.insert(argv.end(), args.begin(), args.end());
  const CommandResult r = RunCommand(argv);
  // args needs at least two entries, since the message reads both. The check is not fatal, so the
  // steps that follow still run.
  EXPECT_EQ(0, r.exit_code) << "live_node.sh " << args[0] << " " << args[1] << " failed";
}

void FaultsTest::ReviveBoth() {
  for (const LiveNode *node : {&kNodeA, &kNodeB}) {
    if (RecordedPid(node->dir, "holder.pid").empty()) continue;  // no pair: SetUp says why
    Script({"revive", node->dir});
    Script({"link", node->dir, "up"});
  }
}

std::string FaultsTest::RootOf(const LiveNode &node) const { return &node == &kNodeA ? Root() : peer_root_; }

void FaultsTest::Revive(const LiveNode &node) {
  Script({"revive", node.dir});
  // Restarted daemons have new pids; without this the library on that node would go on reading the
  // old ones.
  WriteNodeView(RootOf(node), node);
}

Outcome FaultsTest::Run(const Fault &fault) {
  Outcome out;
  Probe a(kNodeA, RootOf(kNodeA));
  Probe b(kNodeB, RootOf(kNodeB));
  std::unique_ptr<LoadCallers> load;
  // The callers start before the fault and run until after the heal, so their longest call covers
  // both transitions.
  if (fault.load_on != nullptr) load = std::make_unique<LoadCallers>(kCallers, *fault.load_on, RootOf(*fault.load_on));

  // Polls until done holds for the latest rounds; false after seconds, or when a call
  // hangs (recorded as a failure).
  auto until = [&](const std::function<bool(const std::vector<Sample> &, const std::vector<Sample> &)> &done,
                   int seconds) {
    const double end = Now() + seconds;
    while (Now() < end) {
      const std::vector<Sample> sa = a.Samples(), sb = b.Samples();
      if (done(sa, sb)) return true;
      for (const auto *s : {&sa, &sb}) {
        // A probe without any round is timed from the start of this wait. In a 150 s wait it
        // counts as hung after 120 s; a 60 s wait simply runs out first.
        const double last = s->empty() ? end - seconds : s->back().at;
        if (Now() - last > kHangSeconds) {
          ADD_FAILURE() << "a probe's round has taken over " << kHangSeconds << "s";
          return false;
        }
      }
      if (load != nullptr && load->LongestCallInProgress() > kHangSeconds) {
        ADD_FAILURE() << "a caller's call has taken over " << kHangSeconds << "s";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  };
  auto healthy = [](double since) {
    return [since](const std::vector<Sample> &sa, const std::vector<Sample> &sb) {
      // Steady() comes first because it is false for fewer than three rounds, which keeps back()
      // off an empty list.
      return Steady(sa, since) && Steady(sb, since) && sa.back().truth.Healthy() && sb.back().truth.Healthy();
    };
  };

  // The checks here are not fatal: Run() returns a value, which googletest's ASSERT macros do not
  // allow, and the fault must still be healed after a failure.
  EXPECT_TRUE(until(healthy(Now()), 60)) << "the probes did not see a healthy pair before the fault";
  const double fault_at = Now();
  printf("%s\n", fault.name.c_str());
  fault.inject();
  const double injected = Now() - fault_at;
  const bool shown = until(
      [&](const std::vector<Sample> &sa, const std::vector<Sample> &sb) {
        return Steady(sa, fault_at) && Steady(sb, fault_at) && fault.shown(sa.back(), sb.back());
      },
      kSettleSeconds);
  EXPECT_TRUE(shown) << fault.name << ": the fault did not show on both nodes within " << kSettleSeconds << "s";
  // Taken before the heal, so the outcome holds the last faulted rounds even when the fault did
  // not show in time.
  std::vector<Sample> sa = a.Samples(), sb = b.Samples();
  if (!sa.empty() && !sb.empty()) {
    out.a_fault = sa.back();
    out.b_fault = sb.back();
  }
  const double heal_at = Now();
  fault.heal();
  const double repaired = Now() - heal_at;
  EXPECT_TRUE(until(healthy(heal_at), kSettleSeconds))
      << fault.name << ": the pair did not settle within " << kSettleSeconds << "s of the heal";
  if (load != nullptr) load->Stop(kHangSeconds);
  a.Stop(kHangSeconds);
  b.Stop(kHangSeconds);

  // Read again once the probes have stopped, so that the figures include their final rounds.
  sa = a.Samples();
  sb = b.Samples();
  if (!sa.empty() && !sb.empty()) {
    out.a_healed = sa.back();
    out.b_healed = sb.back();
  }
  const ClusterTimings &t = Timings();
  Row row;
  row.scenario = fault.name;
  // Unlike the other figures this one is always measured, so no disagreement shows as 0.0 and not
  // as "-".
  row.disagreement = 0;
  row.disagreement_bound = t.monitor_interval;
  double period = kProbePeriodSeconds, heal = 0;
  for (const auto &[probe, samples] : {std::pair<Probe *, std::vector<Sample> *>{&a, &sa}, {&b, &sb}}) {
    // One node's truth may never change, so a single detection is enough: -1 and 3.0 give 3.0.
    row.detection = std::max(row.detection, DetectionOf(*samples, fault_at, heal_at));
    // The later of the two nodes; not healed when either is not.
    const double node_heal = HealOf(*samples, heal_at);
    // Here -1 sticks whichever node comes first: 4.0 and -1 give -1, where a plain maximum would
    // hide the node that did not heal.
    heal = node_heal < 0 || heal < 0 ? -1 : std::max(heal, node_heal);
    for (const Sample &s : *samples) {
      row.longest_call = std::max(row.longest_call, s.longest_call);
      row.calls += s.calls;
    }
    row.disagreement = std::max(row.disagreement, Disagreements(*probe, *samples, fault_at));
    period = std::max(period, ProbePeriod(*samples));
  }
  row.heal = heal;
  // Time starts before the fault's commands run, so their own duration is allowed for: 2 s of
  // commands, a 3 s token, a 10 s interval and a 1 s period give 16 s.
  row.detection_bound = injected + t.token + t.monitor_interval + period;
  row.heal_bound = repaired + t.token + t.monitor_interval + period;
  // The words "beyond its bound" are what the tier's own lag check looks for.
  EXPECT_LE(row.disagreement, row.disagreement_bound)
      << fault.name << ": the library disagreed with the truth for " << Seconds(row.disagreement)
      << " s, beyond its bound of one monitor interval (" << Seconds(row.disagreement_bound) << " s)";
  if (row.detection >= 0) {
    EXPECT_LE(row.detection, row.detection_bound) << fault.name << ": detection took " << Seconds(row.detection)
                                                  << " s, beyond its bound of " << Seconds(row.detection_bound) << " s";
  }
  if (row.heal >= 0) {
    EXPECT_LE(row.heal, row.heal_bound) << fault.name << ": heal took " << Seconds(row.heal)
                                        << " s, beyond its bound of " << Seconds(row.heal_bound) << " s";
  }
  // An undetected fault (-1) passes this test, while a pair that did not heal makes the row "no".
  row.within = row.disagreement <= row.disagreement_bound && row.detection <= row.detection_bound && row.heal >= 0 &&
                       row.heal <= row.heal_bound
                   ? "yes"
                   : "no";
  Rows().push_back(row);
  if (load != nullptr) {
    printf("%s", load->Figures().c_str());
    Row callers;
    // The part of the name before the first dot is the fault's number, so a fault named "2. ..."
    // gives "6. 8 callers on nodeA during 2". The row's unmeasured figures stay "-".
    callers.scenario = "6. " + std::to_string(kCallers) + " callers on " + fault.load_on->name + " during " +
                       fault.name.substr(0, fault.name.find('.'));
    callers.longest_call = load->LongestCall();
    callers.calls = load->Calls();
    Rows().push_back(callers);
  }
  return out;
}

}  // namespace kovaha::test
