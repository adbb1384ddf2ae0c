# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: service run state, binding progress and operation locks
rootA=$(node_root nodeA)
rootB=$(node_root nodeB)

note 'nodeA holds the active role and runs both cluster daemons (this shell stands in for them);' \
  'nodeB runs Corosync only, which counts as the cluster stack being down.'
mkdir -p "$rootA/usr/kova/kovaha/var/run" "$rootB/usr/kova/kovaha/var/run"
: >"$rootA/tmp/ha_role_active"
echo $$ >"$rootA/usr/kova/kovaha/var/run/corosync.pid"
echo $$ >"$rootA/usr/kova/kovaha/var/run/pacemaker.pid"
echo $$ >"$rootB/usr/kova/kovaha/var/run/corosync.pid"
on nodeA kovahactl state
on nodeB kovahactl state --json

note "Stopping the service runs the package's service script with \"stop\"."
mkdir -p "$rootA/usr/kova/kovaha/etc.defaults"
printf '#!/bin/sh\necho "rc.ha called with: $*" >"%s/rc.ha.log"\n' "$rootA" >"$rootA/usr/kova/kovaha/etc.defaults/rc.ha"
chmod 755 "$rootA/usr/kova/kovaha/etc.defaults/rc.ha"
on nodeA kovahactl stop
proof "the stand-in service script's record of how it was called" "$rootA/rc.ha.log"

note 'Binding progress: any step but 7 means a binding is under way.'
intended=1 on nodeB kovahactl is-binding
on nodeB kovahactl binding set 3
on nodeB kovahactl binding get
on nodeB kovahactl is-binding
on nodeB kovahactl binding set 7
on nodeB kovahactl unbinding set 2
intended=1 on nodeB kovahactl is-binding
proof "nodeB's binding status file, /tmp/.ha.status" "$rootB/tmp/.ha.status"

note 'An operation lock held by one process keeps another out until it is released.'
echo "nodeA$ kovahactl lock --hold=2 crm_operation &"
KOVAHA_SANDBOX_ROOT=$rootA "$kovahactl_bin" lock --hold=2 crm_operation >"$demo_root/lock.out" 2>&1 &
holder=$!
until grep -q '^held' "$demo_root/lock.out" 2>/dev/null; do sleep 0.1; done
intended=2 on nodeA kovahactl lock --retries=0 crm_operation
holder_rc=0
wait $holder || holder_rc=$?
proof "what the holder in the background printed" "$demo_root/lock.out"
echo "  [exit $holder_rc]"
on nodeA kovahactl lock -r 0 crm_operation
intended=64 on nodeA kovahactl lock crm_operation --retries -1
intended=64 on nodeA kovahactl lock crm_operation --bogus

note 'Interface names tell their kind and number.'
on nodeA kovahactl iface ovs_bond1
on nodeA kovahactl iface eth123
intended=2 on nodeA kovahactl iface wlan0
