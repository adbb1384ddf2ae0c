// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of the configuration reads and of the reset, each beside the plainest way of doing
// the same file work in the same run:
//   HAConfStructGet and KOVAHAResetConf (no defaults file) at 160, 1600 and 16000 lines of
//   ha.conf, against one open + read + scan of the file, with a fitted complexity so that a
//   regression to quadratic shows as a curve;
//   KOVAHAGetConf served from a 158-key cache (its first and its last key) and missing it
//   (read from ha.conf, then written to the cache), against a minimal C open + read + scan
//   for the key.
//
//   conf_bench --benchmark_filter=GetConf
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovaha_conf.h"

namespace {

using kovaha::bench::RunPaired;
using kovaha::bench::Sandbox;

// call() with ha.conf of state.range(0) lines against one open + read + scan of that file,
// the line count being the complexity's N. With restore, the file is written afresh before
// each call (untimed), for calls that change it.
template <typename Call>
void MeasureAtConfSize(benchmark::State &state, bool restore, Call call) {
  Sandbox sandbox;
  const int lines = static_cast<int>(state.range(0));
  const std::string text = kovaha::bench::HaConfText(lines);
  sandbox.Write(kovaha::kPathHaConf, text);
  const std::string conf = sandbox.Path(kovaha::kPathHaConf);
  RunPaired(
      state, call, [&] { return kovaha::bench::ScanEveryPair(conf.c_str()) >= lines; },
      [&] {
        if (restore) sandbox.Write(kovaha::kPathHaConf, text);
      });
  state.SetComplexityN(lines);
}

void BM_HAConfStructGet(benchmark::State &state) {
  HA_CONF_STRUCT record;
  MeasureAtConfSize(state, false, [&] {
    memset(&record, 0, sizeof record);
    return HAConfStructGet(&record) == 0 && strcmp(record.host1, "nodeB") == 0;
  });
}
BENCHMARK(BM_HAConfStructGet)
    ->Arg(160)
    ->Arg(1600)
    ->Arg(16000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

void BM_KOVAHAResetConf(benchmark::State &state) {
  MeasureAtConfSize(state, true, [] { return KOVAHAResetConf() == 0; });
}
BENCHMARK(BM_KOVAHAResetConf)
    ->Arg(160)
    ->Arg(1600)
    ->Arg(16000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// state.range(0): 0 for the cache's first key, 1 for its last.
void BM_KOVAHAGetConfHit(benchmark::State &state) {
  Sandbox sandbox;
  sandbox.Write(kovaha::kPathHaConf, kovaha::bench::HaConfText(160));
  sandbox.Write(kovaha::kPathHaConfCache, kovaha::bench::ConfCacheText(true));
  const bool last = state.range(0) == 1;
  const HA_CONF_TYPE type = last ? HA_CONF_MAC1 : HA_CONF_DRBD_IF;
  const int idx = last ? 11 : 0;
  const char *key = last ? "mac1_11" : "drbd_if";
  const std::string cache = sandbox.Path(kovaha::kPathHaConfCache);
  char value[1024];
  RunPaired(
      state, [&] { return KOVAHAGetConf(type, idx, value, sizeof value) == 0 && value[0] != '\0'; },
      [&] { return kovaha::bench::ScanFileForKey(cache.c_str(), key, value, sizeof value); });
}
BENCHMARK(BM_KOVAHAGetConfHit)->ArgName("last")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KOVAHAGetConfMiss(benchmark::State &state) {
  Sandbox sandbox;
  sandbox.Write(kovaha::kPathHaConf, kovaha::bench::HaConfText(160));
  const std::string missing = kovaha::bench::ConfCacheText(false);
  const std::string conf = sandbox.Path(kovaha::kPathHaConf);
  char value[1024];
  RunPaired(
      state, [&] { return KOVAHAGetConf(HA_CONF_GATEWAY, 0, value, sizeof value) == 0 && value[0] != '\0'; },
      [&] { return kovaha::bench::ScanFileForKey(conf.c_str(), "ha_gateway", value, sizeof value); },
      [&] { sandbox.Write(kovaha::kPathHaConfCache, missing); });
}
BENCHMARK(BM_KOVAHAGetConfMiss)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
