#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# test_as_user.sh [USER]: the suite as a user other than root (default nobody), niced, from
# a copy of the tree under /tmp that the user owns, as a newcomer's clone would be. Copies
# the tracked and untracked files (not build folders), builds there as USER and runs ctest
# but for the live and fault tiers (they need root), under "nice -n 10". Then checks that
# the run left nothing outside its folder in the places tests are tempted to use: /run/lock,
# /usr/lib/ocf/resource.d and the cluster shell's log. Needs root (to become USER); JOBS caps
# the parallel jobs. The copy is removed at the end unless KEEP=1.
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
user=${1:-nobody}
group=$(id -gn "$user")
[ "$(id -u)" -eq 0 ] || { echo "test_as_user: needs root (to run as $user)" >&2; exit 1; }
work=$(mktemp -d /tmp/kovaha-as-user.XXXXXX)
cleanup() { [ "${KEEP:-0}" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT
(cd "$top" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$work"
chown -R "$user:$group" "$work"
chmod 755 "$work"

# What a run could leave outside its folder, listed before and after.
outside() {
  ls -A /run/lock /usr/lib/ocf/resource.d 2>/dev/null
  stat -c '%n %s' /var/log/crmsh/crmsh.log 2>/dev/null || true
}
before=$(outside)

echo "test_as_user: building and testing in $work as $user (nice -n 10)" >&2
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work" LANG=C.UTF-8 CCACHE_DISABLE=1 JOBS="${JOBS:-4}")
"${as_user[@]}" nice -n 10 "$work/scripts/build.sh" "$work/build" -DKOVAHA_WERROR=ON
rc=0
(cd "$work/build" && "${as_user[@]}" nice -n 10 \
  ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600 -LE 'faults|live') || rc=$?

after=$(outside)
if [ "$before" != "$after" ]; then
  echo "test_as_user: the suite left something outside its folder:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  rc=1
fi
exit "$rc"
