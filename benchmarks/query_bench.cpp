// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of the state queries that run cluster tools, with the instant tool at the tools'
// paths, each beside a reference in the same run: the same tool runs started as the
// library's runner starts them (ref:0), or the floor, those runs plus the file reads the
// answer depends on, made once each with plain system calls (ref:1). The process runs as a
// storage web-API caller, so the role query pays its priority bracket as those callers do:
//   KOVAHANodeRoleGet on the active node (the monitor and one --locate) and on the passive
//   node (the monitor and six --locate runs), the passive one also from a caller of 4 GiB
//   resident (mib:4096); HAStatusGet (two monitor runs); HANodeStatusGet (one).
//
//   query_bench --benchmark_filter=RoleGet
#include "ballast.h"
#include "bench_support.h"

namespace {

using kovaha::bench::Query;
using kovaha::bench::QuerySandbox;
using kovaha::bench::RunPaired;

// state.range(0): 0 against the bare runs, 1 against the floor; state.range(1): the MiB
// the caller holds resident.
void Measure(benchmark::State &state, Query query) {
  const size_t mib = static_cast<size_t>(state.range(1));
  kovaha::bench::Ballast ballast(mib);
  if (!ballast.ok(mib)) {
    state.SkipWithError("could not map the ballast");
    return;
  }
  QuerySandbox s(query);
  if (state.range(0) == 0)
    RunPaired(
        state, [&] { return s.Call(); }, [&] { return s.SpawnRuns(); });
  else
    RunPaired(
        state, [&] { return s.Call(); }, [&] { return s.Floor(); });
}

void BM_KOVAHANodeRoleGetActive(benchmark::State &state) { Measure(state, Query::kRoleActive); }
BENCHMARK(BM_KOVAHANodeRoleGetActive)
    ->ArgNames({"ref", "mib"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_KOVAHANodeRoleGetPassive(benchmark::State &state) { Measure(state, Query::kRolePassive); }
BENCHMARK(BM_KOVAHANodeRoleGetPassive)
    ->ArgNames({"ref", "mib"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 4096})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_HAStatusGet(benchmark::State &state) { Measure(state, Query::kPairStatus); }
BENCHMARK(BM_HAStatusGet)
    ->ArgNames({"ref", "mib"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_HANodeStatusGet(benchmark::State &state) { Measure(state, Query::kNodeStatus); }
BENCHMARK(BM_HANodeStatusGet)
    ->ArgNames({"ref", "mib"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  kovaha::bench::BecomeWebApiCaller(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
