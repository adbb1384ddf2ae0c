#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# clean_build.sh [WORK_DIR]: proves that debian/control declares everything the package
# build needs. Makes a fresh minimal Debian chroot with debootstrap (from the suite and
# mirror this machine's apt uses), copies the tree in, installs only build-essential and
# the declared Build-Depends (apt-get build-dep), and builds the packages there with
# dpkg-buildpackage. Needs root; installs debootstrap when it is missing. Takes several
# minutes (most of it the chroot). The packages it built stay in OUT_DIR (default
# out/clean-build/ in the tree) and it says so at the end; the chroot is removed unless
# KEEP=1. WORK_DIR (the chroot and the logs) defaults to a new folder under /tmp; JOBS caps
# the parallel compile jobs.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "clean_build: needs root (debootstrap, chroot)" >&2; exit 1; }
work=${1:-$(mktemp -d /tmp/kovaha-clean-build.XXXXXX)}
out=${OUT_DIR:-$top/out/clean-build}
root=$work/chroot
mkdir -p "$work"
start=$(date +%s)
# The suite and mirror of this machine, so the chroot is the same release as the machine.
. /etc/os-release
suite=$VERSION_CODENAME
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
[ -n "$mirror" ] || { echo "clean_build: no Debian mirror in this machine's apt sources" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi
cleanup() {
  umount "$root/dev/pts" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
echo "clean_build: debootstrap $suite into $root" >&2
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log" >&2; exit 1; }
mkdir -p "$root/build/src"
(cd "$top" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$root/build/src"
mount -t proc proc "$root/proc"
# apt and dpkg log through a pseudo-terminal; without one they say "Can not write log (Is
# /dev/pts mounted?)". A private instance, so the machine's terminals stay out of reach.
mkdir -p "$root/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
echo "clean_build: installing build-essential and the Build-Depends of debian/control" >&2
chroot "$root" /bin/sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends build-essential dpkg-dev >/dev/null && \
  DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends /build/src >/dev/null'
echo "clean_build: dpkg-buildpackage" >&2
if ! chroot "$root" /bin/sh -c "cd /build/src && DEB_BUILD_OPTIONS=parallel=${JOBS:-4} dpkg-buildpackage -us -uc -b" \
  >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log" >&2
  echo "clean_build: the build failed in the clean chroot (log: $work/build.log, kept)" >&2
  KEEP=1
  exit 1
fi
mkdir -p "$out"
for file in "$root"/build/*.deb "$root"/build/*.changes "$root"/build/*.buildinfo; do
  if [ -e "$file" ]; then cp "$file" "$out"/; fi
done
ls "$out"/*.deb
echo "clean_build: built in a clean $suite chroot in $(($(date +%s) - start)) s; the packages are in $out" >&2
