#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_readme.sh README PREFIX LIB_DIR PLATFORM_DIR WORK_DIR [FLAG...]
# What the README tells a newcomer about building against an install holds: the C example
# builds with the command in its comment; kovahacore.pc names the install prefix as an
# absolute path; with the platform stand-in of the build tree, -L alone does not link, and
# the README's -Wl,-rpath-link hint does. CC names the compiler (default cc); the FLAGs go
# last on its command line. Only builds: running needs a private /tmp (build_c_consumer.sh).
set -euo pipefail
readme=$1 prefix=$(realpath "$2") libdir=$3 platformdir=$4 work=$5
shift 5
mkdir -p "$work"
export PKG_CONFIG_PATH=$libdir/pkgconfig
unset LD_LIBRARY_PATH
fail() { echo "README: $*" >&2; exit 1; }

sed -n '/^```c$/,/^```$/p' "$readme" | sed '1d;$d' >"$work/app.c"
[ -s "$work/app.c" ] || fail "no C example"
command=$(sed -n 's|^/\* \(cc app.c .*\) \*/$|\1|p' "$work/app.c")
[ "$command" = 'cc app.c $(pkg-config --cflags --libs kovahacore)' ] || fail "the example's command is: $command"

pc_prefix=$(pkg-config --variable=prefix kovahacore)
[ "$pc_prefix" = "$prefix" ] || fail "kovahacore.pc names prefix $pc_prefix, not the install prefix $prefix"

hint=$(grep -o -- '-Wl,-rpath-link,build/platform' "$readme" | head -1)
[ -n "$hint" ] || fail "no -Wl,-rpath-link hint for the stand-in"
read -r -a pc_flags <<<"$(pkg-config --cflags --libs kovahacore)"
cd "$work"
if "${CC:-cc}" app.c "${pc_flags[@]}" "-L$platformdir" -o app-plain-L "$@" 2>/dev/null; then
  fail "-L$platformdir alone links: the README says it does not"
fi
"${CC:-cc}" app.c "${pc_flags[@]}" "${hint/build\/platform/$platformdir}" -o app "$@" ||
  fail "the README's link hint ($hint) does not link"
echo "README: the example builds with the hint; kovahacore.pc names $pc_prefix"
