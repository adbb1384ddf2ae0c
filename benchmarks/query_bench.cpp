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
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovaha_state.h"

namespace {

using kovaha::bench::RunPaired;
using kovaha::bench::Sandbox;

// The tool runs of one query, in order, as argument vectors of sandbox paths.
using Runs = std::vector<std::vector<std::string>>;

bool SpawnAll(const Runs &runs) {
  for (const std::vector<std::string> &run : runs) {
    std::vector<const char *> argv;
    for (const std::string &a : run) argv.push_back(a.c_str());
    if (!kovaha::bench::SpawnReadWait(argv[0], argv)) return false;
  }
  return true;
}

std::vector<std::string> MonitorRun(const Sandbox &s) { return {s.Path(kovaha::kPathCrmMon), "-1", "-S"}; }

std::vector<std::string> LocateRun(const Sandbox &s, const char *resource) {
  return {s.Path(kovaha::kPathCrmResource), "--resource", resource, "--locate"};
}

void Locates(const Sandbox &s, const char *resource, const char *nodes) {
  std::string out;
  for (const char *n = nodes; *n != '\0';) {
    const char *end = n;
    while (*end != '\0' && *end != ' ') ++end;
    out += "resource " + std::string(resource) + " is running on: " + std::string(n, end) + "\n";
    n = *end == ' ' ? end + 1 : end;
  }
  s.Canned("crm_resource", resource, out);
}

void BM_KOVAHANodeRoleGetActive(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  s.InstallClusterTools();
  Locates(s, "DUMMY_END", "nodeA");
  const Runs runs = {MonitorRun(s), LocateRun(s, "DUMMY_END")};
  RunPaired(state, [] { return KOVAHANodeRoleGet() == NODE_ROLE_ACTIVE; }, [&] { return SpawnAll(runs); });
}
BENCHMARK(BM_KOVAHANodeRoleGetActive)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KOVAHANodeRoleGetPassive(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  s.InstallClusterTools();
  Runs runs = {MonitorRun(s)};
  for (const char *dummy : {"DUMMY_END", "DUMMY_START"}) {
    Locates(s, dummy, "nodeB");
    runs.push_back(LocateRun(s, dummy));
  }
  for (const char *set : {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"}) {
    Locates(s, set, "nodeB nodeA");
    runs.push_back(LocateRun(s, set));
  }
  RunPaired(state, [] { return KOVAHANodeRoleGet() == NODE_ROLE_PASSIVE; }, [&] { return SpawnAll(runs); });
}
BENCHMARK(BM_KOVAHANodeRoleGetPassive)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HAStatusGet(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  s.InstallClusterTools();
  const Runs runs = {MonitorRun(s), MonitorRun(s)};
  RunPaired(state, [] { return HAStatusGet() == HA_STATUS_NORMAL; }, [&] { return SpawnAll(runs); });
}
BENCHMARK(BM_HAStatusGet)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HANodeStatusGet(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  s.InstallClusterTools();
  const Runs runs = {MonitorRun(s)};
  RunPaired(state, [] { return HANodeStatusGet(NODE_TYPE_LOCAL) == NODE_STATUS_ONLINE; },
            [&] { return SpawnAll(runs); });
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
