#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# package.sh: builds the Debian packages libkovahacore6, libkovahacore-dev and kovahactl
# from a copy of this tree, then checks them with lintian (an error fails).
# OUT_DIR picks where the copy and the .debs go (default: out/package); JOBS caps the
# parallel compile jobs (default: every core).
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${OUT_DIR:-$top/out/package}
"$top/scripts/setup.sh"

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
src=$out/libkovahacore-$version
rm -rf "$out"
mkdir -p "$src"
# The tree as it is checked out (tracked and new files), without build folders.
(cd "$top" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$src"

(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -us -uc -b)
lintian --fail-on error --display-info "$out"/libkovahacore_"${version}"_*.changes
ls "$out"/*.deb
