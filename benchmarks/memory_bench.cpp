// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether repeated calls keep memory and descriptors: the resident set size and the number
// of open descriptors after a warm-up and after many further calls (KOVAHA_BENCH_MEMORY_CALLS,
// 100000 unless set) of a configuration read, a node-status query (one instant monitor run
// each) and an operation lock's take and release. Both should stay flat; the counters
// rss_growth_KiB and fd_growth say by how much they did not.
//
//   memory_bench
//   KOVAHA_BENCH_MEMORY_CALLS=1000 memory_bench   # a quick look
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"

namespace {

using kovaha::bench::Sandbox;

long ResidentKib() {
  long pages = 0, resident = 0;
  FILE *f = fopen("/proc/self/statm", "re");
  if (f == nullptr) return -1;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(f);
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Open descriptors, not counting the one that lists them.
long OpenDescriptors() {
  DIR *d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  long n = 0;
  while (const dirent *e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n - 1;
}

long Calls() {
  const char *set = getenv("KOVAHA_BENCH_MEMORY_CALLS");
  return set != nullptr && atol(set) > 0 ? atol(set) : 100000;
}

template <typename Once>
void MeasureSteady(benchmark::State &state, Once once) {
  const long calls = Calls();
  const long warmUp = calls / 100 + 1;
  for (auto _ : state) {
    for (long i = 0; i < warmUp; ++i) {
      if (!once()) {
        state.SkipWithError("the call failed during the warm-up");
        return;
      }
    }
    const long rssBefore = ResidentKib(), fdsBefore = OpenDescriptors();
    for (long i = 0; i < calls; ++i) {
      if (!once()) {
        state.SkipWithError("the call failed");
        return;
      }
    }
    const long rssAfter = ResidentKib(), fdsAfter = OpenDescriptors();
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["rss_before_KiB"] = static_cast<double>(rssBefore);
    state.counters["rss_growth_KiB"] = static_cast<double>(rssAfter - rssBefore);
    state.counters["fds_before"] = static_cast<double>(fdsBefore);
    state.counters["fd_growth"] = static_cast<double>(fdsAfter - fdsBefore);
  }
}

void BM_SteadyConfRead(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  char value[1024];
  MeasureSteady(state, [&] { return KOVAHAGetConf(HA_CONF_HOST1, 0, value, sizeof value) == 0; });
}
BENCHMARK(BM_SteadyConfRead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SteadyStatusQuery(benchmark::State &state) {
  Sandbox s;
  s.BeNodeAOfRunningPair(160);
  s.InstallClusterTools();
  MeasureSteady(state, [] { return HANodeStatusGet(NODE_TYPE_LOCAL) == NODE_STATUS_ONLINE; });
}
BENCHMARK(BM_SteadyStatusQuery)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SteadyLockTakeRelease(benchmark::State &state) {
  Sandbox s;
  MeasureSteady(state, [] {
    FILE *lock = nullptr;
    return HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0) == 0 && HAFileUnlock(&lock) == 0;
  });
}
BENCHMARK(BM_SteadyLockTakeRelease)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
