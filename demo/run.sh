#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# demo/run.sh BUILD_DIR [--check | --update | --live]: a sandboxed two-node pair. nodeA and
# nodeB each get a sandbox root of their own, laid out by the test kit as the suite's are
# (kovaha_make_test_node), holding the same ha.conf (demo/ha.conf), their own host name and
# the HA-enabled marker; then every demo/steps/*.sh runs in order. A step
# calls
#   on NODE kovahactl ARGS...   (NODE is nodeA or nodeB)
# which runs kovahactl-testing inside that node's sandbox and shows the command, its
# standard output (indented; a long JSON document pretty-printed by jq), its standard error
# (marked "!") and its exit status. A step says what its next commands are for with
#   note LINE...                (shown as "# LINE" comment lines)
# and shows a file that proves what a command did with
#   proof "WHAT IT IS" FILE     (shown as "  (proof: WHAT IT IS)" and the file, indented)
# "intended=N on ..." marks an exit status N the step means to show (a "no", a failure it
# demonstrates); "show='KEY|KEY' on ..." shows only the output lines of those keys.
#
# The whole output is the golden record of a session (demo/expected-output.txt), in the way
# of Pacemaker's cts/cli regression files: --check compares a fresh run with it (the suite
# runs this), --update rewrites it after an intended change. The sandbox, build and source
# folders and the line numbers of the library's last-error records and log lines are written as
# <demo>, <build>, <src> and <line>, so the record holds nothing that changes between runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: demo/run.sh BUILD_DIR [--check | --update | --live]}" && pwd)
mode=${2:-}
kovahactl_bin="$build/tools/kovahactl/kovahactl-testing"
make_test_node="$build/tests/kit/kovaha_make_test_node"
log_sink="$build/tests/kit/libkovaha_log_sink.so"
expected="$top/demo/expected-output.txt"
for program in "$kovahactl_bin" "$make_test_node" "$log_sink"; do
  [ -x "$program" ] || { echo "demo: $program is not built" >&2; exit 1; }
done
# --live: the demo on a live one-node cluster instead (as root).
if [ "$mode" = --live ]; then exec "$top/demo/live.sh" "$build"; fi
case $mode in "" | --check | --update) ;; *) echo "usage: demo/run.sh BUILD_DIR [--check | --update | --live]" >&2; exit 64 ;; esac

demo_root=$(mktemp -d /tmp/kovaha-demo.XXXXXX)
trap 'rm -rf "$demo_root"' EXIT

node_root() { echo "$demo_root/$1"; }

make_node() {
  "$make_test_node" "$(node_root "$1")" "$1" "$top/demo/ha.conf" /var/lib/ha /etc.defaults
}

# An argument as a shell would need it typed.
shown() {
  if [[ $1 =~ ^[A-Za-z0-9_./:=@%+,-]+$ ]]; then printf '%s' "$1"; else printf "'%s'" "${1//\'/\'\\\'\'}"; fi
}

note() {
  local line
  for line in "$@"; do printf '# %s\n' "$line"; done
}

proof() {
  echo "  (proof: $1)"
  sed 's/^/    /' "$2"
}

# A JSON document on one long line is shown as jq lays it out; short ones stay as printed.
pretty_json() {
  local out=$1
  if [ "$(wc -l <"$out")" = 1 ] && [ "$(wc -c <"$out")" -gt 100 ] && jq . "$out" >"$out.pretty" 2>/dev/null; then
    echo "    (one line of JSON, shown pretty-printed)"
    sed -e 's/^/    /' "$out.pretty"
    return 0
  fi
  return 1
}

on() {
  local node=$1 words="" a rc=0 mark=""
  shift
  [ "$1" = kovahactl ] && shift
  for a in "$@"; do words+=" $(shown "$a")"; done
  printf '%s$ kovahactl%s\n' "$node" "$words"
  KOVAHA_SANDBOX_ROOT=$(node_root "$node") "$kovahactl_bin" "$@" >"$demo_root/on.out" 2>"$demo_root/on.err" || rc=$?
  if [ -n "${show:-}" ]; then
    echo "    (only the lines of the keys ${show//|/, })"
    grep -E "^($show)=" "$demo_root/on.out" | sed -e 's/^/    /' || true
  elif ! pretty_json "$demo_root/on.out"; then
    sed -e 's/^/    /' -e 's/^ *$//' "$demo_root/on.out"
  fi
  sed 's/^/  ! /' "$demo_root/on.err"
  # A step marks the exit it means to show with intended=N; any other non-zero exit is a
  # fault of the demo, and said so.
  if [ -n "${intended:-}" ]; then
    if [ "$rc" = "$intended" ]; then mark=", as intended"; else mark=", NOT the intended $intended"; fi
  elif [ "$rc" != 0 ]; then
    mark=", NOT intended"
  fi
  echo "  [exit $rc$mark]"
}

# The things that differ between runs, written as fixed words.
normalise() {
  local d b t
  d=$(printf '%s' "$demo_root" | sed 's/[][\.*^$|/]/\\&/g')
  b=$(printf '%s' "$build" | sed 's/[][\.*^$|/]/\\&/g')
  t=$(printf '%s' "$top" | sed 's/[][\.*^$|/]/\\&/g')
  sed -e "s/$d/<demo>/g" -e "s/$b/<build>/g" -e "s/$t/<src>/g" -e 's/\(last error [A-Z_]* (0x[0-9A-F]*) at [^:]*\):[0-9]*$/\1:<line>/' -e 's/\(\[HA-[A-Z]*\] [a-z_]*\):[0-9]*:/\1:<line>:/g'
}

run_steps() {
  make_node nodeA
  make_node nodeB
  local step
  for step in "$top"/demo/steps/*.sh; do
    echo
    echo "== $(sed -n 's/^# demo: //p' "$step" | head -1)"
    # shellcheck source=/dev/null
    source "$step"
  done
}

# Checked and recorded runs are the suite's: the library's log lines go to the test kit's
# sink and no further, so they leave the machine's system log (or, with no log daemon, its
# console) alone. A shown session logs as the library does.
case $mode in --check | --update) export LD_PRELOAD="$log_sink${LD_PRELOAD:+:$LD_PRELOAD}" ;; esac

case $mode in
  --update)
    run_steps 2>&1 | normalise >"$expected.new"
    mv "$expected.new" "$expected"
    echo "demo: wrote $expected" >&2
    ;;
  --check)
    run_steps 2>&1 | normalise >"$demo_root/output.txt"
    if ! diff -u "$expected" "$demo_root/output.txt"; then
      echo "demo: the output differs from demo/expected-output.txt; after an intended change run" \
        "scripts/demo.sh --regenerate (or demo/run.sh BUILD_DIR --update)" >&2
      exit 1
    fi
    echo "demo: output matches demo/expected-output.txt"
    ;;
  *) run_steps 2>&1 | normalise ;;
esac
