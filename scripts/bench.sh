#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the benchmarks (optimised, testing build of the library pointed at a sandbox),
# runs them and prints the table: what was measured, its time, the reference measured in
# the same run, their ratio and the goal. With several runs every column is the median of
# the runs. The memory rows (10^5 calls each) run once.
#
#   scripts/bench.sh                  # build, three runs, medians
#   scripts/bench.sh --runs 1 --no-build
#
# Options: --runs N (3), --build-dir DIR (build-bench), --build-type T (Release),
# --no-build, --memory-calls N (100000), --keep DIR (keep the JSON results there).
# JOBS caps the parallel compile jobs (default: every core).
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=3
build_dir="$repo/build-bench"
build_type=Release
build=1
memory_calls=100000
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --build-type) build_type=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    --memory-calls) memory_calls=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;

    *) echo "bench: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "$build" = 1 ]; then
  "$repo/scripts/setup.sh"
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DKOVAHA_BUILD_BENCHMARKS=ON \
    -DKOVAHA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" \
    --target conf_bench query_bench tool_run_bench memory_bench platform_exec_bench call_loop >/dev/null
fi

out=${keep:-$(mktemp -d /tmp/kovaha-bench-results-XXXXXX)}
mkdir -p "$out"
[ -n "$keep" ] || trap 'rm -rf "$out"' EXIT
bin="$build_dir/benchmarks"

bench() {  # name run [args...]
  local name=$1 run=$2
  shift 2
  echo "bench: $name, run $run" >&2
  "$bin/$name" --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$out/$name.$run.json" "$@" >/dev/null
}

for run in $(seq 1 "$runs"); do
  bench conf_bench "$run"
  bench query_bench "$run"
  bench tool_run_bench "$run"
  bench platform_exec_bench "$run" --benchmark_filter=KVLIBExec
done
echo "bench: memory_bench ($memory_calls calls a row)" >&2
KOVAHA_BENCH_MEMORY_CALLS=$memory_calls bench memory_bench 1

python3 - "$out" "$runs" <<'PY'
import glob, json, math, os, statistics, sys

out, runs = sys.argv[1], int(sys.argv[2])

def load(name):
    """Each run's benchmarks of one program, by benchmark name."""
    result = []
    for path in sorted(glob.glob(os.path.join(out, name + ".*.json"))):
        with open(path) as f:
            result.append({b["name"]: b for b in json.load(f)["benchmarks"]})
    return result

data = {n: load(n) for n in ("conf_bench", "query_bench", "tool_run_bench", "platform_exec_bench", "memory_bench")}

def per_run(prog, bench, field):
    values = []
    for r in data[prog]:
        b = r.get(bench)
        if b is None or b.get("error_occurred"):
            continue
        v = b.get(field)
        if v is not None:
            values.append(float(v))
    return values

def median(values):
    return statistics.median(values) if values else float("nan")

def us(v):
    return "—" if math.isnan(v) else (f"{v:.1f}" if v < 100 else f"{v:.0f}")

def ratio(v):
    return "—" if math.isnan(v) else f"{v:.2f}"

rows = []

def paired(what, prog, bench, goal):
    t = median(per_run(prog, bench, "real_time"))
    ref = median(per_run(prog, bench, "ref_us"))
    r = median(per_run(prog, bench, "ratio"))
    rows.append((what, us(t), us(ref), ratio(r), goal))

def growth(what, prog, small, large, steps, label, goal):
    """The median over runs of (large / small) ** (1 / steps): the factor per step."""
    factors = []
    for r in data[prog]:
        a, b = r.get(small), r.get(large)
        if a and b and not a.get("error_occurred") and not b.get("error_occurred"):
            factors.append((b["real_time"] / a["real_time"]) ** (1 / steps))
    ts = median(per_run(prog, small, "real_time")), median(per_run(prog, large, "real_time"))
    rows.append((what, f"{us(ts[0])} → {us(ts[1])}", "—", f"×{ratio(median(factors))} {label}", goal))

for n in (160, 1600, 16000):
    paired(f"HAConfStructGet, {n}-line ha.conf (ref: one open + read + scan)", "conf_bench",
           f"BM_HAConfStructGet/{n}/manual_time", "≤ 2")
growth("HAConfStructGet, 160 → 16000 lines", "conf_bench", "BM_HAConfStructGet/160/manual_time",
       "BM_HAConfStructGet/16000/manual_time", 2, "per ×10 lines", "linear (×≤ 11 per ×10)")
for n in (160, 1600, 16000):
    paired(f"KOVAHAResetConf, no defaults file, {n} lines (ref: one read)", "conf_bench",
           f"BM_KOVAHAResetConf/{n}/manual_time", "—")
growth("KOVAHAResetConf, no defaults file, 1600 → 16000 lines", "conf_bench",
       "BM_KOVAHAResetConf/1600/manual_time", "BM_KOVAHAResetConf/16000/manual_time",
       math.log2(10), "per doubling", "linear (×≤ 2.2 per doubling)")
paired("KOVAHAGetConf, cache hit, first key of 158 (ref: minimal C read + scan)", "conf_bench",
       "BM_KOVAHAGetConfHit/last:0/manual_time", "≤ 1.5")
paired("KOVAHAGetConf, cache hit, last key of 158 (ref: minimal C read + scan)", "conf_bench",
       "BM_KOVAHAGetConfHit/last:1/manual_time", "≤ 1.5")
paired("KOVAHAGetConf, miss with a 158-key cache (ref: minimal C read + scan)", "conf_bench",
       "BM_KOVAHAGetConfMiss/manual_time", "≤ 10")
for what, bench, goal in (("KOVAHANodeRoleGet, active: 2 runs", "BM_KOVAHANodeRoleGetActive", "≤ 1.05"),
                         ("KOVAHANodeRoleGet, passive: 7 runs", "BM_KOVAHANodeRoleGetPassive", "≤ 1.06"),
                         ("HAStatusGet: 2 runs", "BM_HAStatusGet", "≤ 1.05"),
                         ("HANodeStatusGet: 1 run", "BM_HANodeStatusGet", "≤ 1.05")):
    paired(f"{what} (ref: the runner's spawn + read + wait)", "query_bench", f"{bench}/ref:0/mib:0/manual_time", goal)
    paired(f"{what} (ref: floor, those runs + the file reads)", "query_bench", f"{bench}/ref:1/mib:0/manual_time", "—")
    if bench == "BM_KOVAHANodeRoleGetPassive":
        paired(f"{what}, 4 GiB caller (ref: the runner's spawn)", "query_bench",
               f"{bench}/ref:0/mib:4096/manual_time", goal)
paired("HACrmIncreaseAdminEpoch: 1 watched run (ref: KVLIBExecv of the same tool)", "tool_run_bench",
       "BM_HACrmIncreaseAdminEpoch/manual_time", "—")
paired("KVLIBExec, 4 GiB caller (ref: 20 MiB caller)", "platform_exec_bench",
       "BM_KVLIBExec/4096/manual_time", "≤ 1.1")

for what, bench in (("KOVAHAGetConf", "BM_SteadyConfRead/iterations:1"),
                    ("HANodeStatusGet", "BM_SteadyStatusQuery/iterations:1"),
                    ("HAFileLock + HAFileUnlock", "BM_SteadyLockTakeRelease/iterations:1")):
    calls = median(per_run("memory_bench", bench, "calls"))
    t = median(per_run("memory_bench", bench, "real_time"))  # milliseconds for all calls
    rss = median(per_run("memory_bench", bench, "rss_before_KiB"))
    fds = median(per_run("memory_bench", bench, "fds_before"))
    drss = median(per_run("memory_bench", bench, "rss_growth_KiB"))
    dfds = median(per_run("memory_bench", bench, "fd_growth"))
    n = "—" if math.isnan(calls) else f"{calls:.0f}"
    per_call = t * 1000 / calls if calls and not math.isnan(calls) else float("nan")
    rows.append((f"Memory over {n} calls: {what}", us(per_call),
                 "—" if math.isnan(rss) else f"RSS {rss:.0f} KiB, {fds:.0f} fds",
                 "—" if math.isnan(drss) else f"RSS {drss:+.0f} KiB, fds {dfds:+.0f}", "flat"))

header = ("What", "us", "Reference us", "Ratio", "Goal")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(5)]
def line(cells):
    return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
print(f"Medians of {runs} run(s); memory rows from one run.")
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))

print()
print("Fitted complexity (Google Benchmark, median run):")
for bench in ("BM_HAConfStructGet", "BM_KOVAHAResetConf"):
    coef = median(per_run("conf_bench", bench + "/manual_time_BigO", "real_coefficient"))
    rms = median(per_run("conf_bench", bench + "/manual_time_RMS", "rms"))
    # The coefficient is in the aggregate's own unit, nanoseconds; the RMS of a straight-line
    # fit grows large when the cost is not linear.
    print(f"  {bench[3:]}: {coef / 1000:.2f} us × N lines, RMS of the fit {rms * 100:.0f} %")
print("In-process CPU, call / reference (children not counted):")
for bench in ("BM_KOVAHANodeRoleGetActive", "BM_KOVAHANodeRoleGetPassive", "BM_HAStatusGet", "BM_HANodeStatusGet"):
    cpu = median(per_run('query_bench', bench + '/ref:0/mib:0/manual_time', 'cpu_ratio'))
    print(f"  {bench[3:]}: {ratio(cpu)}")
PY
