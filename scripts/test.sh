#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The test command: installs what is missing, builds everything and runs the whole
# suite with ctest, but for the fault tier (label faults, minutes on a cluster pair of its
# own), which .ci/run runs once. Extra arguments go to cmake (e.g. -DKOVAHA_WERROR=ON).
# BUILD_DIR picks the build folder (default: build); JOBS caps the parallel compile jobs
# and test processes (default: every core).
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$dir" "$@"
cd "$dir"
ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600 -LE faults
