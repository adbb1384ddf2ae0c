#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# with_private_tmp.sh [DIR...] -- PROGRAM [ARG...]
# Runs PROGRAM in a mount namespace of its own whose /tmp is an empty tmpfs. The consumers
# run the production library, which works on the appliance's real paths (the HA-disabled
# marker "/tmp/.ha.not.running", the configuration cache): under a private /tmp whatever it
# writes there goes when the program ends, and the build machine's /tmp stays as it was.
# Each DIR the program needs that lies under /tmp (a build folder, a scratch prefix, a
# library folder) is bound back at its own path. Root gets the namespace directly, another
# user through a user namespace that maps it to root. Where neither can be made the run is
# skipped (exit 77), and fails under CI=true.
set -euo pipefail
if [ "${KOVAHA_IN_PRIVATE_TMP:-}" != 1 ]; then
  namespaces=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || namespaces+=(--user --map-root-user)
  if ! unshare "${namespaces[@]}" true 2>/dev/null; then
    echo "with_private_tmp: cannot make a private mount namespace (unshare ${namespaces[*]})" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
  KOVAHA_IN_PRIVATE_TMP=1 exec unshare "${namespaces[@]}" "$0" "$@"
fi
unset KOVAHA_IN_PRIVATE_TMP

# The kept folders under /tmp are held open before the tmpfs covers them, then bound back
# through their descriptors.
held=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  dir=$(realpath "$1")
  shift
  case $dir in
    /tmp) echo "with_private_tmp: /tmp itself cannot be kept" >&2; exit 64 ;;
    /tmp/*)
      exec {fd}<"$dir"
      held+=("$fd:$dir")
      ;;
  esac
done
[ "${1:-}" = -- ] || { echo "usage: with_private_tmp.sh [DIR...] -- PROGRAM [ARG...]" >&2; exit 64; }
shift
mount -t tmpfs -o mode=1777 kovaha-private-tmp /tmp
for entry in "${held[@]}"; do
  fd=${entry%%:*} dir=${entry#*:}
  mkdir -p "$dir"
  mount --no-canonicalize --bind "/proc/self/fd/$fd" "$dir"
  exec {fd}<&-
done
exec "$@"
