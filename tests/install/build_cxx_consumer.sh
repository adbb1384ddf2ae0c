#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# build_cxx_consumer.sh PREFIX PLATFORM_DIR WORK_DIR [CMAKE_OPTION...]
# Configures, builds and runs the consumer/ project, which takes the library through
# find_package(kovahacore) from PREFIX. The platform library (our stand-in, never
# installed) is found in PLATFORM_DIR through LD_LIBRARY_PATH and CMAKE_LIBRARY_PATH;
# first, without the latter, find_package must fail saying that it is missing. The program
# runs under a private /tmp (with_private_tmp.sh): it calls the production library, which
# writes there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 platformdir=$2 work=$3
shift 3
export LD_LIBRARY_PATH=$platformdir
rm -rf "$work" "$work-without-platform"
# Without the platform library where CMake looks, the package says so at configure time.
if cmake -S "$here/consumer" -B "$work-without-platform" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work.log" 2>&1 ||
  ! grep -q "the appliance's platform library libkovacore.so.6 was not found" "$work.log"; then
  echo "find_package(kovahacore) did not say that the platform library is missing:" >&2
  cat "$work.log" >&2
  exit 1
fi
rm -rf "$work-without-platform" "$work.log"
cmake -S "$here/consumer" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_LIBRARY_PATH="$platformdir" "$@" >/dev/null
cmake --build "$work" >/dev/null
"$here/with_private_tmp.sh" "$work" "$prefix" "$platformdir" -- "$work/consumer"
