#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Counts what one call costs where the machine's load cannot disturb the figure: the system
# calls the caller makes (strace -c, which does not follow the tools it starts) and the
# instructions it runs (callgrind), per call, beside the references of the same call. Each
# figure is (count at N + K calls - count at N calls) / K, so the sandbox's set-up and the
# first call, which fills the cache, drop out. Uses the call_loop program of a benchmark
# build (scripts/bench.sh builds it).
#
#   scripts/bench_counts.sh                 # build-bench/
#   scripts/bench_counts.sh --build-dir DIR
#
# Needs strace and valgrind.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo/build-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    *) echo "bench_counts: unknown option $1" >&2; exit 2 ;;
  esac
done
loop="$build_dir/benchmarks/call_loop"
[ -x "$loop" ] || { echo "bench_counts: no $loop (build the benchmarks first)" >&2; exit 2; }
work=$(mktemp -d /tmp/kovaha-bench-counts-XXXXXX)
trap 'rm -rf "$work"' EXIT

syscalls() {  # N call-loop-args...: the caller's system calls over the whole run
  strace -c -o "$work/strace" "$loop" "$2" "$1" "${@:3}" >/dev/null
  awk '/ total$/ {print $4}' "$work/strace"
}

instructions() {  # N call-loop-args...: the instructions of the whole run, children not followed
  # The web-API name is taken by running the program again, which callgrind would not
  # follow; the priority bracket it adds costs a few system calls and no loop.
  KOVAHA_BENCH_PLAIN_CALLER=1 valgrind --tool=callgrind --callgrind-out-file="$work/cg" \
    "$loop" "$2" "$1" "${@:3}" >/dev/null 2>&1
  awk '/^(summary|totals):/ {print $2; exit}' "$work/cg"
}

per_call() {  # counter K call-loop-args...
  local counter=$1 k=$2
  shift 2
  local a b
  a=$($counter 1 "$@")
  b=$($counter $((k + 1)) "$@")
  awk -v a="$a" -v b="$b" -v k="$k" 'BEGIN { printf "%.1f", (b - a) / k }' 
}

row() {  # what call-loop-args...
  local what=$1
  shift
  printf '| %-58s | %9s | %12s |\n' "$what" "$(per_call syscalls 200 "$@")" "$(per_call instructions 20 "$@")"
}

printf '| %-58s | %9s | %12s |\n' "Per call (caller only)" "syscalls" "instructions"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..60})" "-----------" "--------------"
row "KOVAHAGetConf, cache hit, last key of 158" cached-read
row "  ref: minimal C open + read + scan" cached-read --ref read
for lines in 160 1600 16000; do
  row "HAConfStructGet, $lines-line ha.conf" record --lines $lines
  row "  ref: one open + read + scan of ha.conf" record --lines $lines --ref read
done
for query in role-active role-passive pair-status node-status; do
  row "$query" "$query"
  row "  ref: the same tool runs, the runner's spawn" "$query" --ref spawn
  row "  ref: floor (those runs + the file reads, plain calls)" "$query" --ref floor
done
row "node-status, 1000 monitor resource lines" node-status --resource-lines 1000
row "  ref: the same tool run, the runner's spawn" node-status --resource-lines 1000 --ref spawn
