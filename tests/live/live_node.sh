#!/usr/bin/env bash
# One live cluster node, "nodeA": Corosync and Pacemaker from the system, run in network,
# mount and UTS namespaces of their own. The node's files (corosync.conf, the CIB, logs,
# /run, /dev/shm, /etc/hosts, the OCF agents) are private bind mounts over a folder DIR,
# so the machine's own cluster files, sockets and name resolution stay untouched, nothing
# outlives the node's processes but DIR, and nodes of several build trees can run side by
# side.
#
#   live_node.sh start DIR AGENTS   starts the node; AGENTS holds the ocf:kovaris:* agents.
#                                   Returns once the node is the cluster's DC.
#   live_node.sh stop DIR           stops exactly the processes start started, by pid
#                                   (pacemakerd with TERM first, then corosync), then
#                                   removes DIR. Safe to run again, or on a DIR never used.
#   live_node.sh exec DIR CMD...    runs CMD inside the node's namespaces.
#
# Exit status of start: 0 when up; 77 when the node cannot run here (not root, or a
# component missing outside CI), with the reason on standard error; 1 on any failure (a
# missing component under CI=true included), after stopping what it started.
set -euo pipefail

readonly node_name=nodeA
readonly up_seconds=120        # corosync and pacemaker start in about 15 s here
readonly pacemaker_stop_seconds=120
readonly corosync_stop_seconds=30

die() { echo "live node: $*" >&2; exit 1; }

# A component is missing: a skip, except under CI where the tier must run.
cannot_run() {
  echo "live node: $*" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
}

# Start time of a process (field 22 of /proc/PID/stat), "" when it is gone. With the pid it
# tells a process we started from a later one that got the same pid.
start_time() {
  local stat rest
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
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

# "PID STARTTIME" of every child of a process.
children_of() {
  local parent=$1 entry stat rest
  for entry in /proc/[0-9]*; do
    stat=$(cat "$entry/stat" 2>/dev/null) || continue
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

# TERM, then KILL after the grace time; for pacemakerd also its children, which it stops
# itself on TERM but leaves behind when it cannot.
stop_recorded() {
  local file=$1 seconds=$2 name pid
  name=$(basename "$file" .pid)
  recorded_alive "$file" || return 0
  pid=$(recorded_pid "$file")
  children_of "$pid" >"$file.children"
  kill -TERM "$pid" 2>/dev/null || true
  if ! wait_gone "$file" "$seconds"; then
    echo "live node: $name ($pid) did not stop within ${seconds}s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait_gone "$file" 5 || echo "live node: $name ($pid) survived SIGKILL" >&2
  fi
  local child started
  while read -r child started; do
    [ "$(start_time "$child")" = "$started" ] || continue
    echo "live node: killing $name's leftover child $child" >&2
    kill -KILL "$child" 2>/dev/null || true
  done <"$file.children"
}

node_pid() {
  recorded_alive "$1/corosync.pid" || die "no running node in $1"
  recorded_pid "$1/corosync.pid"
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

write_layout() {
  local dir=$1 agents=$2 provider
  mkdir -p "$dir"/{etc-corosync,var-lib-corosync,var-log-pacemaker,run/crm,run/pacemaker,agent-state}
  mkdir -p "$dir"/var-lib-pacemaker/{cib,pengine,blackbox,cores}
  chown -R hacluster:haclient "$dir"/var-lib-pacemaker "$dir"/var-log-pacemaker "$dir"/run/crm \
    "$dir"/run/pacemaker
  chmod 750 "$dir"/var-lib-pacemaker/* "$dir"/run/crm "$dir"/run/pacemaker
  chmod 770 "$dir"/var-log-pacemaker
  cat >"$dir/etc-corosync/corosync.conf" <<EOF
totem {
	version: 2
	cluster_name: kovaha-live
	transport: knet
	crypto_cipher: none
	crypto_hash: none
}
logging {
	to_stderr: yes
	to_logfile: no
	to_syslog: no
	timestamp: on
}
quorum {
	provider: corosync_votequorum
}
nodelist {
	node {
		name: $node_name
		nodeid: 1
		ring0_addr: 127.0.0.1
	}
}
EOF
  { cat /etc/hosts; echo "127.0.0.1 $node_name"; } >"$dir/hosts"
  # The agents go under a private resource.d; the system's providers stay visible in it.
  mkdir -p "$dir/resource.d/kovaris"
  for provider in /usr/lib/ocf/resource.d/*; do
    [ -d "$provider" ] && mkdir -p "$dir/resource.d/${provider##*/}"
  done
  # Copies, not links: each agent learns its type from the name it is run by.
  local agent
  for agent in "$agents"/*; do cp -L "$agent" "$dir/resource.d/kovaris/${agent##*/}"; done
  chmod 755 "$dir"/resource.d/kovaris/*
}

# Runs inside the fresh namespaces: private mounts, then the two daemons.
inside() {
  local dir=$1 provider i
  hostname "$node_name"
  ip link set lo up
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

  # setsid: the daemons must not share the starter's session, whose end (or a test
  # runner's kill of it) would take them along. Started in the background of a script
  # without job control, setsid execs in place, so $! is the daemon's own pid.
  setsid /usr/sbin/corosync -f >"$dir/corosync.log" 2>&1 </dev/null &
  record "$dir/corosync.pid" $!
  for ((i = 0; i < 60; i++)); do
    /usr/sbin/corosync-cmapctl -g totem.cluster_name >/dev/null 2>&1 && break
    recorded_alive "$dir/corosync.pid" || die "corosync ended at start; see $dir/corosync.log"
    sleep 0.5
  done
  KOVARIS_STUB_STATE_DIR="$dir/agent-state" PCMK_logfacility=none \
    setsid /usr/sbin/pacemakerd -f >"$dir/pacemakerd.log" 2>&1 </dev/null &
  record "$dir/pacemakerd.pid" $!
}

show_logs() {
  local dir=$1 log
  for log in "$dir/corosync.log" "$dir/pacemakerd.log" "$dir/var-log-pacemaker/pacemaker.log"; do
    [ -s "$log" ] || continue
    echo "---- last lines of $log" >&2
    tail -n 30 "$log" >&2
  done
}

start() {
  local dir=$1 agents=$2 i
  check_can_run
  [ -d "$agents" ] || die "no agent folder $agents"
  case $dir in /*) ;; *) die "DIR must be an absolute path: $dir" ;; esac
  stop "$dir"  # what a killed run left behind
  write_layout "$dir" "$agents"
  unshare --mount --net --uts --propagation private -- "$0" _inside "$dir" ||
    { show_logs "$dir"; stop "$dir"; die "could not set the node up"; }
  for ((i = 0; i < up_seconds; i++)); do
    if recorded_alive "$dir/corosync.pid" && recorded_alive "$dir/pacemakerd.pid"; then
      if in_node "$dir" /usr/sbin/crm_mon --output-as=xml 2>/dev/null | grep -q 'is_dc="true"'; then
        echo "live node: $node_name is up (corosync $(recorded_pid "$dir/corosync.pid")," \
          "pacemakerd $(recorded_pid "$dir/pacemakerd.pid")) in $dir"
        return 0
      fi
    else
      show_logs "$dir"
      stop "$dir"
      die "a cluster daemon ended during start"
    fi
    sleep 1
  done
  show_logs "$dir"
  stop "$dir"
  die "$node_name did not become the DC within ${up_seconds}s"
}

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  [ -f "$dir/pacemakerd.pid" ] && stop_recorded "$dir/pacemakerd.pid" "$pacemaker_stop_seconds"
  [ -f "$dir/corosync.pid" ] && stop_recorded "$dir/corosync.pid" "$corosync_stop_seconds"
  if [ "${KOVAHA_KEEP_LIVE_NODE:-}" = 1 ]; then
    echo "live node: kept $dir" >&2
  else
    rm -rf "$dir"
  fi
}

case ${1:-} in
  start) start "${2:?DIR}" "${3:?AGENTS}" ;;
  stop) stop "${2:?DIR}" ;;
  exec) dir=${2:?DIR}; shift 2; in_node "$dir" "$@" ;;
  _inside) inside "${2:?DIR}" ;;
  *) echo "usage: $0 start DIR AGENTS | stop DIR | exec DIR CMD..." >&2; exit 2 ;;
esac
