#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_prefix.sh PREFIX LIBDIR EXPORTS CHECK_EXPORTS
# A default install holds the library, its headers and package files, and never the
# platform stand-in; the installed library exports exactly the expected names.
set -euo pipefail
prefix=$1 libdir=$2 exports=$3 check_exports=$4
failed=0

for path in \
    "$libdir/libkovahacore.so.6" "$libdir/libkovahacore.so" \
    include/kovaha/kovaha_c.h include/kovaha/kovaha_conf.h \
    "$libdir/pkgconfig/kovahacore.pc" \
    "$libdir/cmake/kovahacore/kovahacoreConfig.cmake" \
    "$libdir/cmake/kovahacore/kovahacoreConfigVersion.cmake" \
    bin/kovahactl; do
  [ -e "$prefix/$path" ] || { echo "install: missing $path"; failed=1; }
done
standin=$(find "$prefix" -name 'libkovacore*' -o -name 'kovacore.h')
if [ -n "$standin" ]; then
  echo "install: the platform stand-in was installed:"
  echo "$standin"
  failed=1
fi
"$check_exports" "$prefix/$libdir/libkovahacore.so.6" "$exports" || failed=1
exit "$failed"
