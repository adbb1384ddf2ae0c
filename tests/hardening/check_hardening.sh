#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_hardening.sh LIBRARY FORTIFIED
# The shipped library is built as Debian builds its libraries: it calls the stack
# protector's failure handler, it is bound at load time behind read-only relocations, and
# (FORTIFIED=ON, an optimised build without sanitizers) it calls checked twins of libc
# functions (__snprintf_chk, ...).
set -euo pipefail
lib=$1 fortified=$2
failed=0
fail() { echo "hardening: $*"; failed=1; }

imports=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//')
grep -qx '__stack_chk_fail' <<<"$imports" || fail "no stack protector: __stack_chk_fail is not imported"
dynamic=$(readelf -d "$lib")
grep -Eq '\(BIND_NOW\)|\(FLAGS\).*\bNOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "not BIND_NOW"
readelf -lW "$lib" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
if [ "$fortified" = ON ]; then
  checked=$(grep '^__.*_chk$' <<<"$imports" | grep -vc '^__stack_chk_fail$' || true)
  [ "$checked" -gt 0 ] || fail "no _FORTIFY_SOURCE: no checked libc function is imported"
  echo "hardening: $checked checked libc functions imported"
else
  echo "hardening: this build type goes without _FORTIFY_SOURCE (no optimisation or sanitizers); not checked"
fi
[ "$failed" -eq 0 ] && echo "hardening: stack protector, BIND_NOW and RELRO present"
exit "$failed"
