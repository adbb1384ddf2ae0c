#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the Debian packages the build, the demo and the tests need, when they are
# missing and we run as root. Sourced or run by the other scripts; safe to run again.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail

# Names as every supported Debian release spells them: none carries a version. The clang
# runtime (the sanitizers, libFuzzer) is the one exception Debian makes, named for the
# release's clang: it is added below from what the release's clang package depends on.
packages=(
  build-essential cmake g++ clang make pkg-config binutils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  pacemaker-cli-utils crmsh pacemaker corosync
  nlohmann-json3-dev prometheus-cpp-dev libxml2-dev libncurses-dev
  prometheus prometheus-node-exporter tmux
  iproute2 procps psmisc python3 jq clang-format strace
  debhelper dpkg-dev fakeroot lintian
)

root=0
[ "$(id -u)" -eq 0 ] && root=1
export DEBIAN_FRONTEND=noninteractive
updated=0
update_lists() {
  [ "$updated" = 1 ] && return
  apt-get update -qq
  updated=1
}

# libclang-rt-N-dev for the clang-N that the release's clang package depends on: asked of
# the installed package, else of the package lists (read afresh once when they know no
# clang, as in a tree just made).
clang_major() {
  { dpkg-query -W -f='${Depends}\n' clang 2>/dev/null; apt-cache depends clang 2>/dev/null; } |
    grep -o '\bclang-[0-9][0-9]*' | head -1 | cut -d- -f2
}
major=$(clang_major || true)
if [ -z "$major" ] && [ "$root" = 1 ]; then
  update_lists
  major=$(clang_major || true)
fi
if [ -n "$major" ]; then
  packages+=("libclang-rt-$major-dev")
else
  echo "setup: no clang package known to apt: its runtime (the sanitizers) is not checked" >&2
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$root" -ne 1 ]; then
  echo "setup: missing packages (install them as root): ${missing[*]}" >&2
  exit 0
fi
echo "setup: installing ${missing[*]}"
update_lists
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
