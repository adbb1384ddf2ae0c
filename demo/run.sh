#!/usr/bin/env bash
# demo/run.sh BUILD_DIR [--live]: a sandboxed two-node pair. nodeA and nodeB each get a sandbox
# root of their own holding the same ha.conf (demo/ha.conf), their own host name and the
# HA-enabled marker; then every demo/steps/*.sh runs in order. A step calls
#   on NODE kovahactl ARGS...   (NODE is nodeA or nodeB)
# which runs kovahactl-testing inside that node's sandbox and shows the command and its output.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: demo/run.sh BUILD_DIR}
kovahactl_bin="$build/tools/kovahactl/kovahactl-testing"
[ -x "$kovahactl_bin" ] || { echo "demo: $kovahactl_bin is not built" >&2; exit 1; }
# --live: the demo on a live one-node cluster instead (as root).
if [ "${2:-}" = --live ]; then exec "$top/demo/live.sh" "$build"; fi

demo_root=$(mktemp -d /tmp/kovaha-demo.XXXXXX)
trap 'rm -rf "$demo_root"' EXIT

node_root() { echo "$demo_root/$1"; }

make_node() {
  local node=$1 root
  root=$(node_root "$node")
  mkdir -p "$root/usr/kova/kovaha/etc" "$root/tmp" "$root/var/lib/ha" "$root/etc" "$root/etc.defaults"
  cp "$top/demo/ha.conf" "$root/usr/kova/kovaha/etc/ha.conf"
  printf '%s' "$node" >"$root/tmp/.ha.hostname.original"
  : >"$root/tmp/.ha.running"
}

on() {
  local node=$1
  shift
  [ "$1" = kovahactl ] && shift
  printf '%s$ kovahactl %s\n' "$node" "$*"
  KOVAHA_SANDBOX_ROOT=$(node_root "$node") "$kovahactl_bin" "$@" 2>&1 | sed 's/^/    /' || true
}

make_node nodeA
make_node nodeB
export -f on node_root
export demo_root kovahactl_bin

for step in "$top"/demo/steps/*.sh; do
  echo
  echo "== $(sed -n 's/^# demo: //p' "$step" | head -1)"
  # shellcheck source=/dev/null
  source "$step"
done
