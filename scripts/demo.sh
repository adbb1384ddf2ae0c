#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs the demo on a
# sandboxed two-node pair (each node its own sandbox root) through kovahactl-testing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$dir"
exec "$top/demo/run.sh" "$dir" "$@"
