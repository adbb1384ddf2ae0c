#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# build_cxx_consumer.sh PREFIX PLATFORM_DIR WORK_DIR [CMAKE_OPTION...]
# Configures, builds and runs the consumer/ project, which takes the library through
# find_package(kovahacore) from PREFIX. The platform library (our stand-in, never
# installed) is found in PLATFORM_DIR through LD_LIBRARY_PATH. The program runs under a
# private /tmp (with_private_tmp.sh): it calls the production library, which writes there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 platformdir=$2 work=$3
shift 3
export LD_LIBRARY_PATH=$platformdir
rm -rf "$work"
cmake -S "$here/consumer" -B "$work" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
cmake --build "$work" >/dev/null
"$here/with_private_tmp.sh" "$work" "$prefix" "$platformdir" -- "$work/consumer"
