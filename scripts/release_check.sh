#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# release_check.sh SUITE [TREE]: how the project fares on a Debian release. Makes a minimal
# tree of the release SUITE (bookworm, trixie, ...) with debootstrap from this machine's
# Debian mirror, copies the work tree in, and inside the tree runs the project's set-up
# step (scripts/setup.sh), a warning-free build, the suite but its live and fault tiers,
# SyncReportsTest under AddressSanitizer (clang) and the live tier; then prints a table.
#
# Each step runs in a mount namespace whose root is the tree (pivot_root, not a plain
# chroot), with /proc, /sys, /dev and fresh /run, /dev/shm and /tmp: the live nodes'
# namespaces, entered with nsenter, then stay inside the tree, and their sockets and shared
# memory stay apart from this machine's cluster files. The live tier's adapters stand in for
# the appliance's own tools, as on any machine.
#
# Needs root; installs debootstrap when it is missing. Not run by .ci/run: a tree and its
# build take many minutes. TREE (default: a new folder under /tmp) is kept; a TREE that
# already holds the release is used again, with the work tree copied in afresh. JOBS caps
# the parallel compile jobs (default 4); LIVE_LOCK names a file to hold with flock(1) while
# the live tier runs, on a machine where two live tiers must not run at once.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "release_check: needs root (debootstrap, namespaces)" >&2; exit 1; }
suite=${1:?release_check: name a Debian release (bookworm, trixie, ...)}
case $suite in *[!a-z]*) echo "release_check: not a release name: $suite" >&2; exit 64 ;; esac
tree=${2:-$(mktemp -d "/tmp/kovaha-release-$suite.XXXXXX")}
tree=$(mkdir -p "$tree" && cd "$tree" && pwd)
jobs=${JOBS:-4}
logs=$tree/build/logs

mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "release_check: no Debian mirror in this machine's apt sources" >&2; exit 1; }

release_of() { (. "$1/etc/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}"); }
if [ "$(release_of "$tree")" != "$suite" ]; then
  [ -z "$(ls -A "$tree")" ] || { echo "release_check: $tree is neither empty nor a $suite tree" >&2; exit 1; }
  if ! command -v debootstrap >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  fi
  echo "release_check: debootstrap $suite into $tree" >&2
  debootstrap --variant=minbase "$suite" "$tree" "$mirror" >"$tree.debootstrap.log" 2>&1 ||
    { tail -20 "$tree.debootstrap.log" >&2; exit 1; }
fi
# The tree's apt reads the same mirror; its name lookups use this machine's.
echo "deb $mirror $suite main" >"$tree/etc/apt/sources.list"
cp /etc/resolv.conf "$tree/etc/resolv.conf"

rm -rf "$tree/build"
mkdir -p "$tree/build/src" "$logs"
(cd "$top" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$tree/build/src"

# Runs a shell command as root of the tree, in a mount namespace of its own that ends with it.
in_tree() {
  unshare --mount --propagation private -- /bin/sh -euc '
    tree=$1; shift
    mount --bind "$tree" "$tree"
    mount -t proc proc "$tree/proc"
    mount --rbind /sys "$tree/sys"
    mount --rbind /dev "$tree/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$tree/dev/shm"
    mount -t tmpfs -o mode=755 tmpfs "$tree/run"
    mkdir -m 1777 "$tree/run/lock"
    mount -t tmpfs -o mode=1777 tmpfs "$tree/tmp"
    cd "$tree"
    mkdir -p .host
    pivot_root . .host
    umount -l /.host
    exec /usr/sbin/chroot / /bin/sh -c "cd /build/src && $*"
  ' in_tree "$tree" "$@"
}

# A step's result ($status, $took); its output goes to logs/NAME.log.
declare -a rows=()
step() {
  local name=$1 command=$2 began=$SECONDS
  echo "release_check: $name" >&2
  if in_tree "$command" >"$logs/$name.log" 2>&1; then status=ok; else status="failed (exit $?)"; fi
  took="$((SECONDS - began)) s"
}
# "N of M passed" from ctest's summary line ("97% tests passed, 1 tests failed out of 30").
ctest_count() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$logs/$1.log" | tail -1 |
    { read -r failed total && echo "$((total - failed)) of $total passed" || echo "no ctest summary"; }
}
env_build="export JOBS=$jobs DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8;"

step setup "$env_build apt-get update -qq && scripts/setup.sh"
rows+=("setup|$status, $took")
step build "$env_build scripts/build.sh build -DKOVAHA_WERROR=ON"
rows+=("build|$status (g++, warnings are errors), $took")
step suite "$env_build cd build && ctest -j$jobs -LE 'faults|live' --output-on-failure"
rows+=("suite|$(ctest_count suite), $status, $took")
# The sanitizer build of the one executable whose replaced allocator meets the test
# framework's own allocations.
step asan "$env_build cmake -S . -B build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKOVAHA_WERROR=ON -DKOVAHA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null && \
  cmake --build build-asan -j$jobs --target sync_reports_test >/dev/null && \
  ASAN_OPTIONS=detect_leaks=1 \$(find build-asan -name sync_reports_test -type f -perm -u+x | head -1) \
  --gtest_filter='SyncReportsTest.*'"
asan_passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$logs/asan.log" | tail -1)
asan_run=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$logs/asan.log" | tail -1)
rows+=("asan|SyncReportsTest ${asan_passed:-0} of ${asan_run:-?} passed, $status, $took")
[ -z "${LIVE_LOCK:-}" ] || { exec 9>>"$LIVE_LOCK"; flock 9; }
step live "$env_build cd build && ctest -L live --output-on-failure"
[ -z "${LIVE_LOCK:-}" ] || exec 9>&-
rows+=("live|$(ctest_count live), $status, $took")
tools=$(in_tree "dpkg-query -W -f='\${Package} \${Version}, ' g++ clang googletest pacemaker corosync crmsh" | sed 's/, $//')
rows+=("tools|$tools")

. "$tree/etc/os-release"
printf '\nrelease_check: %s (%s), tree %s, logs %s\n' "$suite" "$PRETTY_NAME" "$tree" "$logs"
printf '| %-5s | %s |\n' step result
printf '| %-5s | %s |\n' ----- ------
for row in "${rows[@]}"; do printf '| %-5s | %s |\n' "${row%%|*}" "${row#*|}"; done
