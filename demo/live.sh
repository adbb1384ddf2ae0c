#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# demo/live.sh BUILD_DIR [--one-node] (scripts/demo.sh --live, as root): the demo on the
# real cluster stack. Starts the live test tier's pair (tests/live/live_node.sh start-pair:
# the system's Corosync and Pacemaker, nodeA and nodeB each in namespaces of its own,
# joined by a veth pair), gives each node a sandbox root of its own whose tool slots are
# the real cluster tools, and runs kovahactl-testing inside each node: the pair's
# configuration is loaded, both nodes show their status, the active node nodeA goes into
# standby and nodeB takes the chain over, then nodeA comes online again as the passive
# node. Each command is shown as "nodeA$ kovahactl ..." with its standard output
# (indented), its standard error (marked "!") and its exit status.
#
# --one-node: the same on a one-node cluster (nodeA alone): status before and after a
# standby, and after online again.
#
# The nodes and every file of the demo go away on the way out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: demo/live.sh BUILD_DIR [--one-node]}" && pwd)
form=${2:-}
case $form in "" | --one-node) ;; *) echo "usage: demo/live.sh BUILD_DIR [--one-node]" >&2; exit 64 ;; esac
kovahactl_bin="$build/tools/kovahactl/kovahactl-testing"
node_script="$top/tests/live/live_node.sh"
agents="$top/tests/fixtures/ocf/kovaris"
[ -x "$kovahactl_bin" ] || { echo "demo: $kovahactl_bin is not built" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "demo --live: needs to run as root" >&2; exit 1; }

work=$(mktemp -d /tmp/kovaha-live-demo.XXXXXX)
cluster="$work/cluster"
trap '"$node_script" stop "$cluster" >/dev/null; rm -rf "$work"' EXIT

# node_dir NODE: the node's folder of live_node.sh.
node_dir() { if [ "$form" = --one-node ]; then echo "$cluster"; else echo "$cluster/$1"; fi; }

# make_root NODE: the node's view of the pair: ha.conf, its own host name, HA enabled, its
# daemons' pid files, and the real cluster tools in the tool slots.
make_root() {
  local node=$1 root="$work/$1" dir pid
  dir=$(node_dir "$node")
  mkdir -p "$root/usr/kova/kovaha/etc" "$root/usr/kova/kovaha/var/run" "$root/usr/bin" "$root/tmp" \
    "$root/var/lib/ha" "$root/etc"
  if [ "$form" = --one-node ]; then
    sed 's/^host1=.*/host1=""/' "$top/demo/ha.conf" >"$root/usr/kova/kovaha/etc/ha.conf"
  else
    cp "$top/demo/ha.conf" "$root/usr/kova/kovaha/etc/ha.conf"
  fi
  printf '%s' "$node" >"$root/tmp/.ha.hostname.original"
  : >"$root/tmp/.ha.running"
  read -r pid _ <"$dir/corosync.pid"
  echo "$pid" >"$root/usr/kova/kovaha/var/run/corosync.pid"
  read -r pid _ <"$dir/pacemakerd.pid"
  echo "$pid" >"$root/usr/kova/kovaha/var/run/pacemaker.pid"
  for tool in cibadmin crm_resource crm_node crm; do ln -s "/usr/sbin/$tool" "$root/usr/bin/$tool"; done
  # Stock crm_mon has no -S: the adapter prints the appliance monitor's "NAME: WORDS" lines.
  ln -s "$top/tests/live/crm_mon_adapter.py" "$root/usr/bin/crm_mon"
}

# on NODE kovahactl ARGS...: runs kovahactl-testing inside NODE, on NODE's sandbox root.
on() {
  local node=$1 rc=0
  shift
  [ "$1" = kovahactl ] && shift
  printf '%s$ kovahactl %s\n' "$node" "$*"
  "$node_script" exec "$(node_dir "$node")" env KOVAHA_SANDBOX_ROOT="$work/$node" "$kovahactl_bin" "$@" \
    >"$work/on.out" 2>"$work/on.err" || rc=$?
  sed 's/^/    /' "$work/on.out"
  sed 's/^/  ! /' "$work/on.err"
  echo "  [exit $rc]"
  return 0
}

# True when the chain's last resource runs on NODE, as the real tool tells.
chain_on() {
  "$node_script" exec "$(node_dir "$1")" /usr/sbin/crm_resource --resource DUMMY_END --locate 2>/dev/null |
    grep -q "is running on: $1\$"
}

if [ "$form" = --one-node ]; then
  echo "== live node: Corosync and Pacemaker, one node (nodeA)"
  "$node_script" start "$cluster" "$agents" >/dev/null || { echo "demo --live: no live node" >&2; exit 1; }
  make_root nodeA
  echo
  echo "== the pair's configuration, then the chain running on nodeA"
  on nodeA kovahactl crm-init --force
  on nodeA kovahactl wait-done
  on nodeA kovahactl status
  echo
  echo "== standby: the chain leaves nodeA"
  on nodeA kovahactl standby local
  on nodeA kovahactl status
  echo
  echo "== online: the chain starts again"
  on nodeA kovahactl online local
  on nodeA kovahactl wait-done
  on nodeA kovahactl status
  exit 0
fi

echo "== live pair: Corosync and Pacemaker on nodeA and nodeB, each in namespaces of its own"
"$node_script" start-pair "$cluster" "$agents" >/dev/null || { echo "demo --live: no live pair" >&2; exit 1; }
make_root nodeA
make_root nodeB

echo
echo "== bootstrap: the pair's configuration, the chain on one node and the replicated sets on both"
on nodeA kovahactl crm-init --force
on nodeA kovahactl wait-done
# The cluster puts the chain where it likes; the demo wants it on nodeA.
if chain_on nodeB; then
  echo
  echo "== the chain started on nodeB: a standby of nodeB and online again bring it to nodeA"
  on nodeB kovahactl standby local
  on nodeB kovahactl online local
  on nodeA kovahactl wait-done
fi
on nodeA kovahactl status
on nodeB kovahactl status

echo
echo "== standby of the active node nodeA: nodeB takes the chain over"
on nodeA kovahactl standby local
on nodeB kovahactl wait-done
on nodeB kovahactl status
on nodeB kovahactl resource locate DUMMY_END local
on nodeA kovahactl status

echo
echo "== nodeA online again: it stands by as the passive node"
on nodeA kovahactl online local
on nodeA kovahactl wait-done
on nodeA kovahactl status
on nodeB kovahactl status
