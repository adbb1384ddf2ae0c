#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Live cluster nodes for the live test tier and the demo: the system's Corosync and
# Pacemaker, each node in network, mount and UTS namespaces of its own. A node's files
# (corosync.conf, the CIB, logs, /run, /dev/shm, /etc/hosts, the OCF agents) are private
# bind mounts over a folder of its own, so the machine's cluster files, sockets and name
# resolution stay untouched, nothing outlives the nodes' processes but that folder, and the
# nodes of several build trees can run side by side.
#
#   live_node.sh start DIR AGENTS       one node, nodeA on 127.0.0.1, its folder DIR.
#   live_node.sh start-pair DIR AGENTS  two nodes, nodeA (127.0.1.1) and nodeB (127.0.1.2),
#                                       folders DIR/nodeA and DIR/nodeB, joined by a veth
#                                       pair between their network namespaces.
#       AGENTS holds the ocf:kovaris:* agents. Both return once every node is online and
#       the cluster has a DC.
#   live_node.sh stop DIR               stops exactly the processes a start started, by pid
#                                       (every pacemakerd with TERM first, then every
#                                       corosync), then removes DIR. Safe to run again, or
#                                       on a DIR never used.
#   live_node.sh exec NODE_DIR CMD...   runs CMD inside a node's namespaces.
#
# Faults on a running node (the faults tier); a node's namespaces outlive its daemons, held
# by a process of their own that only stop ends:
#   live_node.sh kill-corosync NODE_DIR SIGKILL to Corosync alone.
#   live_node.sh crash NODE_DIR         the node fails: SIGKILL to Pacemaker (every one of its
#                                       daemons) and Corosync, and what ran on it is gone
#                                       with them (the agents' state is cleared).
#   live_node.sh stop-pacemaker NODE_DIR  stops Pacemaker as an administrator would (TERM).
#   live_node.sh revive NODE_DIR        starts what of the node's cluster stack is not
#                                       running: after a dead Corosync the whole stack,
#                                       stopping a Pacemaker left without it first.
#   live_node.sh link NODE_DIR up|down  sets the node's end of the veth pair up or down.
#
# Exit status of a start: 0 when up; 77 when the nodes cannot run here (not root, or a
# component missing outside CI), with the reason on standard error; 1 on any failure (a
# missing component under CI=true included), after stopping what it started.
set -euo pipefail

readonly up_seconds=120        # a node starts in about 25 s here
readonly pacemaker_stop_seconds=120
readonly corosync_stop_seconds=30

die() { echo "live node: $*" >&2; exit 1; }

# A component is missing: a skip, except under CI where the tier must run.
cannot_run() {
  echo "live node: $*" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
}

# ---- processes we started, by pid and start time -----------------------------------------

# Start time of a process (field 22 of /proc/PID/stat), "" when it is gone. With the pid it
# tells a process we started from a later one that got the same pid.
start_time() {
  local stat rest
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  rest=${stat##*) }
  # shellcheck disable=SC2086
  set -- $rest
  echo "${20}"
}

# Writes "PID STARTTIME" of a process we started.
record() { echo "$2 $(start_time "$2")" >"$1"; }

# True while the recorded process is still the one we started.
recorded_alive() {
  local pid started
  [ -s "$1" ] || return 1
  read -r pid started <"$1"
  [ -n "$pid" ] && [ "$(start_time "$pid")" = "$started" ]
}

recorded_pid() { local pid _; read -r pid _ <"$1"; echo "$pid"; }

# "PID STARTTIME" of every child of a process. Read without a process per entry: a fault
# is injected only once this scan is done.
children_of() {
  local parent=$1 entry stat rest
  for entry in /proc/[0-9]*; do
    read -r stat 2>/dev/null <"$entry/stat" || continue
    rest=${stat##*) }
    # shellcheck disable=SC2086
    set -- $rest
    if [ "$2" = "$parent" ]; then echo "${entry#/proc/} ${20}"; fi
  done
}

wait_gone() {
  local file=$1 seconds=$2 i
  for ((i = 0; i < seconds * 4; i++)); do
    recorded_alive "$file" || return 0
    sleep 0.25
  done
  return 1
}

# TERM; the children are noted first: pacemakerd stops its own on TERM but leaves them
# behind when it cannot.
term_recorded() {
  local file=$1
  recorded_alive "$file" || return 0
  children_of "$(recorded_pid "$file")" >"$file.children"
  kill -TERM "$(recorded_pid "$file")" 2>/dev/null || true
}

# Waits for a process sent TERM; KILL after the grace time; then KILL its leftover children.
finish_recorded() {
  local file=$1 seconds=$2 name pid child started
  name=$(basename "$file" .pid)
  if recorded_alive "$file"; then
    pid=$(recorded_pid "$file")
    if ! wait_gone "$file" "$seconds"; then
      echo "live node: $name ($pid) did not stop within ${seconds}s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      wait_gone "$file" 5 || echo "live node: $name ($pid) survived SIGKILL" >&2
    fi
  fi
  [ -f "$file.children" ] || return 0
  while read -r child started; do
    [ "$(start_time "$child")" = "$started" ] || continue
    echo "live node: killing $name's leftover child $child" >&2
    kill -KILL "$child" 2>/dev/null || true
  done <"$file.children"
}

node_pid() {
  recorded_alive "$1/holder.pid" || die "no running node in $1"
  recorded_pid "$1/holder.pid"
}

in_node() {
  local dir=$1
  shift
  nsenter -t "$(node_pid "$dir")" -m -n -u --wd="$PWD" -- "$@"
}

# ---- start -----------------------------------------------------------------------------

check_can_run() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "live node: needs to run as root (namespaces, bind mounts, the cluster daemons)" >&2
    exit 77
  fi
  local missing=() tool
  for tool in /usr/sbin/corosync /usr/sbin/pacemakerd /usr/sbin/crm_mon /usr/sbin/cibadmin \
              /usr/sbin/crm_resource /usr/sbin/crm /usr/bin/python3 /usr/bin/unshare /usr/bin/nsenter; do
    [ -x "$tool" ] || missing+=("$tool")
  done
  command -v ip >/dev/null || missing+=(ip)
  getent passwd hacluster >/dev/null || missing+=("user hacluster")
  getent group haclient >/dev/null || missing+=("group haclient")
  [ ${#missing[@]} -eq 0 ] ||
    cannot_run "corosync/pacemaker missing (packages corosync pacemaker pacemaker-cli-utils crmsh): ${missing[*]}"
}

# write_layout DIR AGENTS MEMBER...: a node's folder; a MEMBER is "NAME:NODEID:ADDRESS".
write_layout() {
  local dir=$1 agents=$2 provider agent member name id address
  shift 2
  mkdir -p "$dir"/{etc-corosync,var-lib-corosync,var-log-pacemaker,run/crm,run/pacemaker,agent-state}
  mkdir -p "$dir"/var-lib-pacemaker/{cib,pengine,blackbox,cores}
  chown -R hacluster:haclient "$dir"/var-lib-pacemaker "$dir"/var-log-pacemaker "$dir"/run/crm \
    "$dir"/run/pacemaker
  chmod 750 "$dir"/var-lib-pacemaker/* "$dir"/run/crm "$dir"/run/pacemaker
  chmod 770 "$dir"/var-log-pacemaker
  cp /etc/hosts "$dir/hosts"
  {
    printf 'totem {\n\tversion: 2\n\tcluster_name: kovaha-live\n\ttransport: knet\n'
    printf '\tcrypto_cipher: none\n\tcrypto_hash: none\n}\n'
    printf 'logging {\n\tto_stderr: yes\n\tto_logfile: no\n\tto_syslog: no\n\ttimestamp: on\n}\n'
    printf 'quorum {\n\tprovider: corosync_votequorum\n'
    [ $# -eq 2 ] && printf '\ttwo_node: 1\n'
    printf '}\nnodelist {\n'
    for member in "$@"; do
      IFS=: read -r name id address <<<"$member"
      printf '\tnode {\n\t\tname: %s\n\t\tnodeid: %s\n\t\tring0_addr: %s\n\t}\n' "$name" "$id" "$address"
      echo "$address $name" >>"$dir/hosts"
    done
    printf '}\n'
  } >"$dir/etc-corosync/corosync.conf"
  # The agents go under a private resource.d; the system's providers stay visible in it.
  mkdir -p "$dir/resource.d/kovaris"
  for provider in /usr/lib/ocf/resource.d/*; do
    [ -d "$provider" ] && mkdir -p "$dir/resource.d/${provider##*/}"
  done
  # Copies, not links: the fixture's links are relative (../stub_agent) and would dangle
  # here. Each copy keeps its link's name, the name the agent learns its type from.
  for agent in "$agents"/*; do cp -L "$agent" "$dir/resource.d/kovaris/${agent##*/}"; done
  chmod 755 "$dir"/resource.d/kovaris/*
}

# Runs inside a node's fresh namespaces: host name, network, private mounts, the daemons.
# LINK "lo": the node talks over loopback. Any other LINK: the starter moves that veth end
# in and configures it, then creates DIR/net-ready.
inside() {
  local dir=$1 name=$2 link=$3 provider i
  hostname "$name"
  # The namespaces' holder: they live as long as one process is in them, and a fault may
  # take every daemon at once.
  setsid sleep infinity >/dev/null 2>&1 </dev/null &
  record "$dir/holder.pid" $!
  ip link set lo up
  if [ "$link" != lo ]; then
    # Loopback keeps 127.0.0.1 alone: its usual 127.0.0.0/8 would take the peer's address.
    ip addr del 127.0.0.1/8 dev lo
    ip addr add 127.0.0.1/32 dev lo
    for ((i = 0; i < 120; i++)); do
      [ -e "$dir/net-ready" ] && break
      sleep 0.25
    done
    [ -e "$dir/net-ready" ] || die "$name: the link to the peer did not come"
  fi
  mount -n --make-rprivate /
  mount -n -t tmpfs -o mode=1777 tmpfs /dev/shm
  mount -n --bind "$dir/run" /run
  mount -n --bind "$dir/etc-corosync" /etc/corosync
  mount -n --bind "$dir/var-lib-corosync" /var/lib/corosync
  mount -n --bind "$dir/var-lib-pacemaker" /var/lib/pacemaker
  mount -n --bind "$dir/var-log-pacemaker" /var/log/pacemaker
  mount -n --bind "$dir/hosts" /etc/hosts
  for provider in /usr/lib/ocf/resource.d/*; do
    [ "${provider##*/}" = kovaris ] && continue
    mount -n --bind "$provider" "$dir/resource.d/${provider##*/}"
  done
  mount -n --rbind "$dir/resource.d" /usr/lib/ocf/resource.d

  start_corosync "$dir"
  start_pacemaker "$dir"
}

# setsid: the daemons must not share the starter's session, whose end (or a test runner's
# kill of it) would take them along. Started in the background of a script without job
# control, setsid execs in place, so $! is the daemon's own pid. The logs are appended to:
# a revived daemon keeps the story of the one before it.
start_corosync() {
  local dir=$1 i
  setsid /usr/sbin/corosync -f >>"$dir/corosync.log" 2>&1 </dev/null &
  record "$dir/corosync.pid" $!
  for ((i = 0; i < 60; i++)); do
    /usr/sbin/corosync-cmapctl -g totem.cluster_name >/dev/null 2>&1 && return 0
    recorded_alive "$dir/corosync.pid" || die "$(hostname): corosync ended at start; see $dir/corosync.log"
    sleep 0.5
  done
  die "$(hostname): corosync did not answer within 30s"
}

start_pacemaker() {
  local dir=$1
  KOVARIS_STUB_STATE_DIR="$dir/agent-state" PCMK_logfacility=none \
    setsid /usr/sbin/pacemakerd -f >>"$dir/pacemakerd.log" 2>&1 </dev/null &
  record "$dir/pacemakerd.pid" $!
}

show_logs() {
  local dir log
  for dir in "$@"; do
    for log in "$dir/corosync.log" "$dir/pacemakerd.log" "$dir/var-log-pacemaker/pacemaker.log"; do
      [ -s "$log" ] || continue
      echo "---- last lines of $log" >&2
      tail -n 30 "$log" >&2
    done
  done
}

# Until the first node's monitor shows COUNT nodes online and a DC.
wait_up() {
  local top=$1 count=$2 report i dir
  shift 2
  for ((i = 0; i < up_seconds; i++)); do
    for dir in "$@"; do
      if ! recorded_alive "$dir/corosync.pid" || ! recorded_alive "$dir/pacemakerd.pid"; then
        show_logs "$@"
        stop "$top"
        die "a cluster daemon of ${dir##*/} ended during start"
      fi
    done
    report=$(in_node "$1" /usr/sbin/crm_mon --output-as=xml 2>/dev/null || true)
    if [ "$(grep -c '<node name=.* online="true"' <<<"$report")" -eq "$count" ] &&
       grep -q '<current_dc present="true"' <<<"$report"; then
      for dir in "$@"; do
        echo "live node: up in $dir (corosync $(recorded_pid "$dir/corosync.pid")," \
          "pacemakerd $(recorded_pid "$dir/pacemakerd.pid"))"
      done
      return 0
    fi
    sleep 1
  done
  show_logs "$@"
  stop "$top"
  die "the cluster did not come up within ${up_seconds}s"
}

prepare() {
  local dir=$1 agents=$2
  check_can_run
  [ -d "$agents" ] || die "no agent folder $agents"
  case $dir in /*) ;; *) die "DIR must be an absolute path: $dir" ;; esac
  stop "$dir"  # what a killed run left behind
}

start() {
  local dir=$1 agents=$2
  prepare "$dir" "$agents"
  write_layout "$dir" "$agents" nodeA:1:127.0.0.1
  unshare --mount --net --uts --propagation private -- "$0" _inside "$dir" nodeA lo ||
    { show_logs "$dir"; stop "$dir"; die "could not set the node up"; }
  wait_up "$dir" 1 "$dir"
}

# The pid of a process that has left our network namespace (unshare has run in it).
wait_unshared() {
  local pid=$1 ours i
  ours=$(readlink /proc/self/ns/net)
  for ((i = 0; i < 40; i++)); do
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$ours" ] && return 0
    sleep 0.25
  done
  return 1
}

start_pair() {
  local dir=$1 agents=$2 members=(nodeA:1:127.0.1.1 nodeB:2:127.0.1.2) member name address
  local pids=() links=() i failed=0 link_a="kvl$$a" link_b="kvl$$b"
  prepare "$dir" "$agents"
  links=("$link_a" "$link_b")
  for i in 0 1; do
    IFS=: read -r name _ _ <<<"${members[$i]}"
    write_layout "$dir/$name" "$agents" "${members[@]}"
    unshare --mount --net --uts --propagation private -- "$0" _inside "$dir/$name" "$name" "${links[$i]}" &
    pids+=($!)
  done
  for i in 0 1; do wait_unshared "${pids[$i]}" || failed=1; done
  if [ $failed = 0 ] && ip link add "$link_a" type veth peer name "$link_b"; then
    for i in 0 1; do
      IFS=: read -r name _ address <<<"${members[$i]}"
      ip link set "${links[$i]}" netns "${pids[$i]}" &&
        nsenter -t "${pids[$i]}" -n sysctl -qw net.ipv4.conf.all.route_localnet=1 \
          "net.ipv4.conf.${links[$i]}.route_localnet=1" &&
        nsenter -t "${pids[$i]}" -n ip addr add "$address/24" dev "${links[$i]}" &&
        nsenter -t "${pids[$i]}" -n ip link set "${links[$i]}" up &&
        echo "${links[$i]}" >"$dir/$name/link" &&
        : >"$dir/$name/net-ready" || failed=1
    done
  else
    failed=1
  fi
  ip link del "$link_a" 2>/dev/null || true  # still here only when it could not be moved
  for i in 0 1; do wait "${pids[$i]}" || failed=1; done
  if [ $failed = 1 ]; then
    show_logs "$dir/nodeA" "$dir/nodeB"
    stop "$dir"
    die "could not set the pair up"
  fi
  wait_up "$dir" 2 "$dir/nodeA" "$dir/nodeB"
}

stop() {
  local dir=$1 nodes=() node
  [ -d "$dir" ] || return 0
  [ -f "$dir/corosync.pid" ] && nodes+=("$dir")
  for node in "$dir"/*/; do
    [ -f "$node/corosync.pid" ] && nodes+=("${node%/}")
  done
  for node in "${nodes[@]}"; do term_recorded "$node/pacemakerd.pid"; done
  for node in "${nodes[@]}"; do finish_recorded "$node/pacemakerd.pid" "$pacemaker_stop_seconds"; done
  for node in "${nodes[@]}"; do term_recorded "$node/corosync.pid"; done
  for node in "${nodes[@]}"; do finish_recorded "$node/corosync.pid" "$corosync_stop_seconds"; done
  for node in "${nodes[@]}"; do term_recorded "$node/holder.pid"; done
  for node in "${nodes[@]}"; do finish_recorded "$node/holder.pid" 5; done
  if [ "${KOVAHA_KEEP_LIVE_NODE:-}" = 1 ]; then
    echo "live node: kept $dir" >&2
  else
    rm -rf "$dir"
  fi
}

# ---- faults ----------------------------------------------------------------------------

kill_corosync() {
  local dir=$1
  recorded_alive "$dir/holder.pid" || die "no running node in $dir"
  if recorded_alive "$dir/corosync.pid"; then kill -KILL "$(recorded_pid "$dir/corosync.pid")" 2>/dev/null || true; fi
  wait_gone "$dir/corosync.pid" 5 || die "corosync survived SIGKILL in $dir"
}

crash() {
  local dir=$1
  recorded_alive "$dir/holder.pid" || die "no running node in $dir"
  if recorded_alive "$dir/pacemakerd.pid"; then
    children_of "$(recorded_pid "$dir/pacemakerd.pid")" >"$dir/pacemakerd.pid.children"
    kill -KILL "$(recorded_pid "$dir/pacemakerd.pid")" 2>/dev/null || true
    wait_gone "$dir/pacemakerd.pid" 5 || die "pacemakerd survived SIGKILL in $dir"
  fi
  finish_recorded "$dir/pacemakerd.pid" 0 2>/dev/null  # its children, noted above
  kill_corosync "$dir"
  rm -rf "${dir:?}/agent-state"/*
}

stop_pacemaker() {
  local dir=$1
  term_recorded "$dir/pacemakerd.pid"
  finish_recorded "$dir/pacemakerd.pid" "$pacemaker_stop_seconds"
}

# In the node's namespaces.
revive_inside() {
  local dir=$1
  if ! recorded_alive "$dir/corosync.pid"; then
    stop_pacemaker "$dir"
    start_corosync "$dir"
  fi
  if ! recorded_alive "$dir/pacemakerd.pid"; then
    finish_recorded "$dir/pacemakerd.pid" 0  # the leftovers of one that died
    rm -f "$dir/pacemakerd.pid.children"
    start_pacemaker "$dir"
  fi
}

set_link() {
  local dir=$1 state=$2
  case $state in up|down) ;; *) die "link: up or down, not $state" ;; esac
  in_node "$dir" ip link set "$(cat "$dir/link")" "$state"
}

case ${1:-} in
  start) start "${2:?DIR}" "${3:?AGENTS}" ;;
  start-pair) start_pair "${2:?DIR}" "${3:?AGENTS}" ;;
  stop) stop "${2:?DIR}" ;;
  exec) dir=${2:?NODE_DIR}; shift 2; in_node "$dir" "$@" ;;
  kill-corosync) kill_corosync "${2:?NODE_DIR}" ;;
  crash) crash "${2:?NODE_DIR}" ;;
  stop-pacemaker) stop_pacemaker "${2:?NODE_DIR}" ;;
  revive) in_node "${2:?NODE_DIR}" "$0" _revive "$2" ;;
  link) set_link "${2:?NODE_DIR}" "${3:?up or down}" ;;
  _inside) inside "${2:?DIR}" "${3:?NAME}" "${4:?LINK}" ;;
  _revive) revive_inside "${2:?NODE_DIR}" ;;
  *) echo "usage: $0 start DIR AGENTS | start-pair DIR AGENTS | stop DIR | exec NODE_DIR CMD..." \
       "| kill-corosync NODE_DIR | crash NODE_DIR | stop-pacemaker NODE_DIR | revive NODE_DIR | link NODE_DIR up|down" >&2
     exit 2 ;;
esac
