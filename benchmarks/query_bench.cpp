// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of the state queries that run cluster tools, beside the bare start of the same tool
// runs (posix_spawn, read the output, wait) in the same run, with the instant tool at the
// tools' paths. The process runs as a storage web-API caller, so the role query pays its
// priority bracket as those callers do:
//   KOVAHANodeRoleGet on the active node (the monitor and one --locate) and on the passive
//   node (the monitor and six --locate runs); HAStatusGet (two monitor runs);
//   HANodeStatusGet (one).
//
//   query_bench --benchmark_filter=RoleGet
#include <algorithm>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovaha_state.h"

namespace {

using kovaha::bench::RunPaired;
using kovaha::bench::Sandbox;

// This node (nodeA) of a running pair with the instant tools, and the tool runs a query is
// expected to make, in order, for the bare reference to make them too.
class QuerySandbox : public Sandbox {
 public:
  QuerySandbox() {
    BeNodeAOfRunningPair(160);
    InstallClusterTools();
  }

  void ExpectMonitorRun() { runs_.push_back({Path(kovaha::kPathCrmMon), "-1", "-S"}); }

  // A --locate run of resource, answering that it runs on each of nodes (blank-separated).
  void ExpectLocateRun(const char *resource, const std::string &nodes) {
    std::string out;
    for (size_t start = 0; start < nodes.size();) {
      const size_t end = std::min(nodes.find(' ', start), nodes.size());
      out += "resource " + std::string(resource) + " is running on: " + nodes.substr(start, end - start) + "\n";
      start = end + 1;
    }
    Canned("crm_resource", resource, out);
    runs_.push_back({Path(kovaha::kPathCrmResource), "--resource", resource, "--locate"});
  }

  // The paired measurement of query() against the bare runs.
  template <typename Query>
  void Measure(benchmark::State &state, Query query) const {
    RunPaired(state, query, [this] { return SpawnRuns(); });
  }

 private:
  bool SpawnRuns() const {
    for (const std::vector<std::string> &run : runs_) {
      std::vector<const char *> argv;
      for (const std::string &a : run) argv.push_back(a.c_str());
      if (!kovaha::bench::SpawnReadWait(argv[0], argv)) return false;
    }
    return true;
  }

  std::vector<std::vector<std::string>> runs_;
};

void BM_KOVAHANodeRoleGetActive(benchmark::State &state) {
  QuerySandbox s;
  s.ExpectMonitorRun();
  s.ExpectLocateRun("DUMMY_END", "nodeA");
  s.Measure(state, [] { return KOVAHANodeRoleGet() == NODE_ROLE_ACTIVE; });
}
BENCHMARK(BM_KOVAHANodeRoleGetActive)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KOVAHANodeRoleGetPassive(benchmark::State &state) {
  QuerySandbox s;
  s.ExpectMonitorRun();
  for (const char *dummy : {"DUMMY_END", "DUMMY_START"}) s.ExpectLocateRun(dummy, "nodeB");
  for (const char *set : {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"}) s.ExpectLocateRun(set, "nodeB nodeA");
  s.Measure(state, [] { return KOVAHANodeRoleGet() == NODE_ROLE_PASSIVE; });
}
BENCHMARK(BM_KOVAHANodeRoleGetPassive)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HAStatusGet(benchmark::State &state) {
  QuerySandbox s;
  s.ExpectMonitorRun();
  s.ExpectMonitorRun();
  s.Measure(state, [] { return HAStatusGet() == HA_STATUS_NORMAL; });
}
BENCHMARK(BM_HAStatusGet)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HANodeStatusGet(benchmark::State &state) {
  QuerySandbox s;
  s.ExpectMonitorRun();
  s.Measure(state, [] { return HANodeStatusGet(NODE_TYPE_LOCAL) == NODE_STATUS_ONLINE; });
}
BENCHMARK(BM_HANodeStatusGet)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  kovaha::bench::BecomeWebApiCaller(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
