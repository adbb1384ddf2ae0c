#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The main job: installs what is missing, builds everything and runs the demo on a
# sandboxed two-node pair (each node its own sandbox root) through kovahactl-testing.
#   scripts/demo.sh               show the session
#   scripts/demo.sh --check       compare it with demo/expected-output.txt
#   scripts/demo.sh --regenerate  rewrite demo/expected-output.txt after an intended change
#   scripts/demo.sh --live        the demo on the real cluster stack (as root): a live pair,
#                                 nodeA's standby and nodeB's takeover
#   scripts/demo.sh --live --one-node   the same on a live one-node cluster
# BUILD_DIR picks the build folder (default: build).
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$top/build}
mode=${1:-}
[ "$mode" = --regenerate ] && mode=--update
"$top/scripts/setup.sh"
# The build's own lines go to a log, so the session reads like a terminal transcript; on a
# failed build its end is shown.
mkdir -p "$dir"
echo "demo: building into $dir (log: $dir/demo-build.log)" >&2
if ! "$top/scripts/build.sh" "$dir" >"$dir/demo-build.log" 2>&1; then
  tail -n 40 "$dir/demo-build.log" >&2
  echo "demo: the build failed (whole log: $dir/demo-build.log)" >&2
  exit 1
fi
echo "demo: built; the session follows" >&2
echo "------------------------------------------------------------------------------" >&2
if [ "$mode" = --live ]; then exec "$top/demo/live.sh" "$dir" ${2:+"$2"}; fi
exec "$top/demo/run.sh" "$dir" ${mode:+"$mode"}
