# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: cluster reading: each node's status, the pair's status and the role of each node
note 'Each node gets small stand-ins for the cluster tools: crm_mon lists both nodes, crm_resource' \
  "places the chain on nodeA and the replicated sets' instances on both nodes, cibadmin finds" \
  'no is-managed=false. Live pid files make the cluster daemons count as running.'
cluster_view=$demo_root/cluster-view
mkdir -p "$cluster_view"
printf 'nodeA: ONLINE\nnodeB: ONLINE\n' >"$cluster_view/crm_mon.out"

for node in nodeA nodeB; do
  root=$(node_root "$node")
  mkdir -p "$root/usr/bin" "$root/usr/kova/kovaha/var/run"
  echo $$ >"$root/usr/kova/kovaha/var/run/corosync.pid"
  echo $$ >"$root/usr/kova/kovaha/var/run/pacemaker.pid"
  cat >"$root/usr/bin/crm_mon" <<SCRIPT
#!/bin/sh
cat "$cluster_view/crm_mon.out"
SCRIPT
  cat >"$root/usr/bin/crm_resource" <<'SCRIPT'
#!/bin/sh
case "$*" in
  --list-raw)
    printf '%s\n' DUMMY_START DUMMY_END SERV FS IP CONF_SYNC_:0 CONF_SYNC_:1 INFO_SET_:0 INFO_SET_:1 \
      DRBD_:0 DRBD_:1 CHECKPOINT_LAST_:0 CHECKPOINT_LAST_:1 PING_SERVER_:0 PING_SERVER_:1 ;;
  "--resource DUMMY_START --locate" | "--resource DUMMY_END --locate" | "--resource SERV --locate" | \
  "--resource FS --locate" | "--resource IP --locate")
    echo "resource $2 is running on: nodeA" ;;
  "--resource PING_SERVER --locate")
    echo "resource $2 is running on: nodeA"
    echo "resource $2 is running on: nodeB" ;;
  "--resource CONF_SYNC --locate" | "--resource INFO_SET --locate" | \
  "--resource CHECKPOINT_LAST --locate" | "--resource DRBD --locate")
    echo "resource $2 is running on: nodeA Master"
    echo "resource $2 is running on: nodeB" ;;
  *) exit 234 ;;
esac
SCRIPT
  printf '#!/bin/sh\nexit 105\n' >"$root/usr/bin/cibadmin"
  chmod 755 "$root/usr/bin/crm_mon" "$root/usr/bin/crm_resource" "$root/usr/bin/cibadmin"
done

on nodeA kovahactl status
on nodeB kovahactl status --json
note "--full adds where each resource of the chain runs and the nodes' failed operations."
on nodeA kovahactl status --full
note 'A node is named by a node word or by its configured host name.'
on nodeA kovahactl resource locate DUMMY_END
intended=1 on nodeB kovahactl resource locate DUMMY_END nodeB
on nodeB kovahactl resource locate DRBD local
intended=64 on nodeB kovahactl resource locate DRBD nodeC
on nodeA kovahactl resource configured IP
on nodeA kovahactl resource configured DRBD_
intended=1 on nodeA kovahactl ip is-unmanaged

note 'nodeB goes into standby: it still shows online, with a warning, and has no role.'
printf 'nodeA: ONLINE\nnodeB: ONLINE STANDBY\n' >"$cluster_view/crm_mon.out"
on nodeB kovahactl status
