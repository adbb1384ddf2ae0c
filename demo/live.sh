#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# demo/live.sh BUILD_DIR (scripts/demo.sh --live, as root): the demo on a live one-node
# cluster. Starts nodeA, the live test tier's node (tests/live/live_node.sh: the system's
# Corosync and Pacemaker in namespaces of their own), gives it a sandbox root as a one-node
# pair whose tool slots are the real cluster tools, loads the pair's configuration, then
# shows "kovahactl status" before and after a standby, and after online again. The node and
# every file of the demo go away on the way out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: demo/live.sh BUILD_DIR}" && pwd)
kovahactl_bin="$build/tools/kovahactl/kovahactl-testing"
node_script="$top/tests/live/live_node.sh"
[ -x "$kovahactl_bin" ] || { echo "demo: $kovahactl_bin is not built" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "demo --live: needs to run as root" >&2; exit 1; }

work=$(mktemp -d /tmp/kovaha-live-demo.XXXXXX)
node_dir="$work/node"
root="$work/nodeA"
trap '"$node_script" stop "$node_dir"; rm -rf "$work"' EXIT

echo "== live node: Corosync and Pacemaker, one node (nodeA)"
"$node_script" start "$node_dir" "$top/tests/fixtures/ocf/kovaris" || { echo "demo --live: no live node" >&2; exit 1; }

# nodeA's view of the pair: the demo's ha.conf without a second host.
mkdir -p "$root/usr/kova/kovaha/etc" "$root/usr/kova/kovaha/var/run" "$root/usr/bin" "$root/tmp" \
  "$root/var/lib/ha" "$root/etc"
sed 's/^host1=.*/host1=""/' "$top/demo/ha.conf" >"$root/usr/kova/kovaha/etc/ha.conf"
printf nodeA >"$root/tmp/.ha.hostname.original"
: >"$root/tmp/.ha.running"
read -r pid _ <"$node_dir/corosync.pid"
echo "$pid" >"$root/usr/kova/kovaha/var/run/corosync.pid"
read -r pid _ <"$node_dir/pacemakerd.pid"
echo "$pid" >"$root/usr/kova/kovaha/var/run/pacemaker.pid"
for tool in cibadmin crm_resource crm_node crm; do ln -s "/usr/sbin/$tool" "$root/usr/bin/$tool"; done
# Stock crm_mon has no -S: the adapter prints the appliance monitor's "NAME: WORDS" lines.
ln -s "$top/tests/live/crm_mon_adapter.py" "$root/usr/bin/crm_mon"

live() {
  local rc=0
  printf 'nodeA$ kovahactl %s\n' "$*"
  "$node_script" exec "$node_dir" env KOVAHA_SANDBOX_ROOT="$root" "$kovahactl_bin" "$@" >"$work/live.out" 2>&1 || rc=$?
  sed 's/^/    /' "$work/live.out"
  echo "  [exit $rc]"
}

echo
echo "== the pair's configuration, then the chain running on nodeA"
live crm-init
live wait-done
live status
echo
echo "== standby: the chain leaves nodeA"
live standby local
live status
echo
echo "== online: the chain starts again"
live online local
live wait-done
live status
