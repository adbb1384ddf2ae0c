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
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$top/build}
mode=${1:-}
[ "$mode" = --regenerate ] && mode=--update
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$dir"
if [ "$mode" = --live ]; then exec "$top/demo/live.sh" "$dir" ${2:+"$2"}; fi
exec "$top/demo/run.sh" "$dir" ${mode:+"$mode"}
