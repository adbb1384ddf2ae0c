#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# run_smoke.sh BUILD_DIR [SECONDS]: runs every fuzz target of BUILD_DIR (configured with
# -DKOVAHA_BUILD_FUZZERS=ON) for SECONDS each (default 30), starting from its checked-in
# corpus under tests/fuzz/corpus/<target>/, which holds the seeds and every input that once
# found a fault. New inputs go to a scratch copy, never into the tree. Fails on the first
# target that finds a crash, a leak, undefined behaviour or a time-out; its input is kept
# and named.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-30}
scratch=$(mktemp -d /tmp/kovaha-fuzz-smoke.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for seeds in "$here"/corpus/*/; do
  target=$(basename "$seeds")
  program="$build/tests/fuzz/${target}_fuzzer"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (build with -DKOVAHA_BUILD_FUZZERS=ON)" >&2
    exit 1
  fi
  mkdir -p "$scratch/$target/corpus" "$scratch/$target/found"
  cp "$seeds"/* "$scratch/$target/corpus/"
  echo "== fuzz $target (${seconds}s)"
  if ! "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="$scratch/$target/found/" "$scratch/$target/corpus" \
      >"$scratch/$target/log" 2>&1; then
    tail -n 60 "$scratch/$target/log" >&2
    kept=/tmp/kovaha-fuzz-$target-found
    rm -rf "$kept" && cp -r "$scratch/$target/found" "$kept"
    echo "fuzz: $target failed; the input is in $kept (add it to corpus/$target/ with the fix)" >&2
    status=1
    break
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$scratch/$target/log" | tail -n 1
done
exit $status
