#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the Debian packages the build, the demo and the tests need, when they are
# missing and we run as root. Sourced or run by the other scripts; safe to run again.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail

packages=(
  cmake g++ clang libclang-rt-14-dev make pkg-config binutils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  pacemaker-cli-utils crmsh pacemaker corosync
  nlohmann-json3-dev
  iproute2 procps psmisc python3 jq clang-format strace
  debhelper dpkg-dev fakeroot lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (install them as root): ${missing[*]}" >&2
  exit 0
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
