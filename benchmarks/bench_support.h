// SPDX-License-Identifier: LGPL-2.1-or-later
// What the benchmarks share: a sandbox root for the testing build with the instant tool
// at the cluster tools' paths, configuration files of a given size, and the paired
// measurement that reports a figure beside its reference taken in the same run.
//
// Every figure is a ratio against a reference measured in the same iterations, one after
// the other, because these machines are shared and their absolute times wander.
#ifndef KOVAHA_BENCHMARKS_BENCH_SUPPORT_H
#define KOVAHA_BENCHMARKS_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>
#include <vector>

#include "kit/ha_node.h"

namespace kovaha::bench {

// A fresh sandbox root under /tmp (the kit's test root, kit/test_root.h, with /var/lib/ha
// and the instant tool's /canned answers), named to the library by KOVAHA_SANDBOX_ROOT for
// as long as it lives; removed with everything in it at the end.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox &) = delete;
  Sandbox &operator=(const Sandbox &) = delete;

  // Where a fixed path lies in this sandbox.
  std::string Path(const std::string &fixed) const { return root_ + fixed; }
  // Writes a file at a fixed path (parent directories made as needed).
  void Write(const std::string &fixed, const std::string &content) const;
  void Remove(const std::string &fixed) const;
  // Puts the instant tool at a fixed path.
  void InstallTool(const std::string &fixed) const;
  // What the tool named name answers; with arg2, only to runs whose second argument it is.
  void Canned(const std::string &name, const std::string &arg2, const std::string &output) const;
  // HA enabled, both cluster daemons alive (this process), this node is nodeA, and ha.conf
  // holds the full key table in confLines lines with host0 nodeA and host1 nodeB.
  void BeNodeAOfRunningPair(int confLines) const;
  // The instant tool as the cluster monitor and the resource tool; the monitor reports
  // both nodes online.
  void InstallClusterTools() const;

 private:
  std::string root_;
};

// Every stored key of ha.conf (host0 nodeA, host1 nodeB, the rest with plausible values),
// followed by further settings up to `lines` pairs.
kovaha::kit::ConfPairs ConfPairsOfLines(int lines);
// ha.conf holding ConfPairsOfLines(lines), one line each.
std::string HaConfText(int lines);

// Wall-clock and in-process CPU seconds of one call.
struct Took {
  double wall = 0;
  double cpu = 0;
};

inline double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Once>
Took TimeOnce(Once &&once, bool *ok) {
  const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  *ok = once();
  return {Seconds(CLOCK_MONOTONIC) - wall, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

// Runs reference() and subject() once per iteration, one after the other and in turns
// first, each timed on its own; the benchmark's time is the subject's (register it with
// UseManualTime()), and the counters give the reference's mean (ref_us), subject /
// reference (ratio) and the same for the CPU time spent in this process, children not
// counted (cpu_ratio: what a call costs beside the programs it runs). prepare() runs
// untimed before each of the two (e.g. to put a file back). Each callable returns false
// when it did not do its work, which ends the benchmark with an error.
template <typename Subject, typename Reference, typename Prepare>
void RunPaired(benchmark::State &state, Subject subject, Reference reference, Prepare prepare) {
  Took subjectTotal, referenceTotal;
  bool subjectFirst = false;
  for (auto _ : state) {
    bool refOk = false, subjectOk = false;
    Took r, s;
    // Each goes first every other time: neither is always the one that finds the caches
    // warm or the machine just freed.
    if (subjectFirst) {
      prepare();
      s = TimeOnce(subject, &subjectOk);
    }
    prepare();
    r = TimeOnce(reference, &refOk);
    if (!subjectFirst) {
      prepare();
      s = TimeOnce(subject, &subjectOk);
    }
    subjectFirst = !subjectFirst;
    state.SetIterationTime(s.wall);
    subjectTotal.wall += s.wall;
    subjectTotal.cpu += s.cpu;
    referenceTotal.wall += r.wall;
    referenceTotal.cpu += r.cpu;
    if (!refOk || !subjectOk) {
      state.SkipWithError(!refOk ? "the reference failed" : "the call under measurement failed");
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && referenceTotal.wall > 0) {
    state.counters["ref_us"] = referenceTotal.wall * 1e6 / n;
    state.counters["ratio"] = subjectTotal.wall / referenceTotal.wall;
    if (referenceTotal.cpu > 0) state.counters["cpu_ratio"] = subjectTotal.cpu / referenceTotal.cpu;
  }
}

template <typename Subject, typename Reference>
void RunPaired(benchmark::State &state, Subject subject, Reference reference) {
  RunPaired(state, subject, reference, [] {});
}

// Turns this process into a storage web-API caller, whose exported calls run inside the
// priority bracket: runs the program again under such a name unless it already has one
// (set KOVAHA_BENCH_PLAIN_CALLER to measure as any other caller). Returns on success only
// in the process that has the name, which then keeps the bracket's raised nice value and
// I/O priority for its whole life: the tools started inside a bracket inherit them, and the
// references must run at the same priority to be comparable (the bracket then restores
// what it raised to the same values).
void BecomeWebApiCaller(char **argv);

// The cache as many reads leave it: the cacheable keys (all but the corosync key) in table
// order, with two further settings after the first, so 158 keys with drbd_if first and
// mac1_11 last. Without the gateway, a read of ha_gateway misses: its line is taken by a
// third setting.
std::string ConfCacheText(bool withGateway);

// One plain open + read of a whole file into buf; false when it cannot be read.
bool ReadWholeFile(const char *path, std::string *buf);

// The minimal C lookup of key in a key="value" file: open, read, find the line, copy the
// value into value (size bytes); false when the file or the key is missing.
bool ScanFileForKey(const char *path, const char *key, char *value, size_t size);

// One plain open + read + scan of every key="value" line; the number of pairs, or -1.
int ScanEveryPair(const char *path);

// The bare start of a program with the child set-up the library's runner gives every tool
// (base/clean_spawn.h: empty signal mask, default signal actions, /dev/null as standard
// input), its output on a pipe, read to the end, wait: the runner's cost without the
// library's own work around it. false when it could not be started or did not exit 0.
bool SpawnReadWait(const char *path, const std::vector<const char *> &argv);

// The state queries measured, each on nodeA of a running pair with the instant tools.
enum class Query {
  kRoleActive,   // KOVAHANodeRoleGet: the monitor and one --locate
  kRolePassive,  // the monitor and six --locate runs
  kPairStatus,   // HAStatusGet: two monitor runs
  kNodeStatus,   // HANodeStatusGet of this node: one monitor run
};

// A sandbox laid out for one query, with what it is measured against: the same tool runs
// started as the library's runner starts them, and the floor, which adds the file reads the
// query's answer depends on (the HA marker, the safe-mode marker for the role, both daemons'
// pid files and their liveness, this node's name, host0 and host1 from the configuration
// cache), each made once with plain system calls.
class QuerySandbox : public Sandbox {
 public:
  // monitorResourceLines: resource lines the monitor prints after the node lines.
  explicit QuerySandbox(Query query, int monitorResourceLines = 0);

  // The library's query; true when it gave the answer the layout calls for.
  bool Call() const;
  // The tool runs the query makes, in order, started bare.
  bool SpawnRuns() const;
  // The floor: the file reads, then the tool runs.
  bool Floor() const;

 private:
  void ExpectMonitorRun();
  // A --locate run of resource, answering that it runs on each of nodes (blank-separated).
  void ExpectLocateRun(const char *resource, const std::string &nodes);
  bool ReadFacts() const;

  Query query_;
  std::vector<std::vector<std::string>> runs_;
};

}  // namespace kovaha::bench

#endif
