// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of a cluster tool run through the library's runner, which stands a watch by each run
// (a thread, started and joined, that kills the tool at its bound), against the platform's
// runner running the same instant tool with the same arguments in the same iterations
// (ref_us, ratio): what the watch adds to a run.
//
//   tool_run_bench
#include <string>

#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovacore.h"
#include "kovaha_crm.h"

namespace {

void BM_HACrmIncreaseAdminEpoch(benchmark::State &state) {
  kovaha::bench::Sandbox s;
  s.InstallTool(kovaha::kPathCibadmin);
  const std::string tool = s.Path(kovaha::kPathCibadmin);
  // As the call passes them: the fixed path first, as the tool's name.
  const char *const argv[] = {kovaha::kPathCibadmin, "--modify", "--xml-text", "<cib admin_epoch=\"admin_epoch++\"/>",
                              nullptr};
  kovaha::bench::RunPaired(
      state, [] { return HACrmIncreaseAdminEpoch() == 0; }, [&] { return KVLIBExecv(tool.c_str(), argv, 1) == 0; });
}
BENCHMARK(BM_HACrmIncreaseAdminEpoch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
