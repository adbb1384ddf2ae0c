#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# build_c_consumer.sh PKG_CONFIG_DIR LIB_DIR PLATFORM_DIR WORK_DIR [FLAG...]
# Builds consumer/consumer.c as C11 and as C99 (warnings as errors, pedantic) through the
# kovahacore.pc in PKG_CONFIG_DIR and runs it. The libraries are found through
# LD_LIBRARY_PATH: LIB_DIR for libkovahacore, PLATFORM_DIR for the platform library (our
# stand-in, never installed), by the linker too. CC names the compiler (default cc); the
# FLAGs go last on its command line. The programs run under a private /tmp
# (with_private_tmp.sh): they call the production library, which writes there. For an
# unpacked, not installed, tree set PKG_CONFIG_SYSROOT_DIR to its root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pcdir=$1 libdir=$2 platformdir=$3 work=$4
shift 4
export PKG_CONFIG_PATH=$pcdir LD_LIBRARY_PATH=$libdir:$platformdir
mkdir -p "$work"
# Canonical paths: the prefix as installed, no "${pcfiledir}/../.." in what a build sees.
includedir=$(pkg-config --variable=includedir kovahacore)
case $includedir in /*/include/kovaha) ;; *) echo "kovahacore.pc: includedir is $includedir" >&2; exit 1 ;; esac
case $includedir in *..*) echo "kovahacore.pc: includedir $includedir is not canonical" >&2; exit 1 ;; esac
[ -f "$includedir/kovaha_c.h" ] || { echo "kovahacore.pc: no kovaha_c.h in $includedir" >&2; exit 1; }
cflags_text=$(pkg-config --cflags kovahacore)
[ "${cflags_text% }" = "-I$includedir" ] || { echo "kovahacore.pc: cflags $cflags_text" >&2; exit 1; }
read -r -a cflags <<<"$(pkg-config --cflags kovahacore)"
read -r -a libs <<<"$(pkg-config --libs kovahacore)"
for std in c11 c99; do
  "${CC:-cc}" -std="$std" -Wall -Wextra -pedantic -Werror "${cflags[@]}" \
    "$here/consumer/consumer.c" -o "$work/consumer-$std" "${libs[@]}" "$@"
  "$here/with_private_tmp.sh" "$work" "$libdir" "$platformdir" -- "$work/consumer-$std"
done
