# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: a sick cluster: no answer that could not be asked, no change that could not be made, no erasure without --force
root=$(node_root nodeA)
pids=$root/usr/kova/kovaha/var/run
printf 'nodeA: ONLINE\nnodeB: ONLINE\n' >"$cluster_view/crm_mon.out"

note 'Pacemaker stopped on nodeA (its pid file gone, Corosync still running): questions fail' \
  'with the reason instead of answering "no", changes are not tried.'
mv "$pids/pacemaker.pid" "$demo_root/pacemaker.pid"
intended=2 on nodeA kovahactl constraint any local
intended=2 on nodeA kovahactl ip is-unmanaged
intended=2 on nodeA kovahactl resource locate DUMMY_END --json
intended=2 on nodeA kovahactl standby local
on nodeA kovahactl status
mv "$demo_root/pacemaker.pid" "$pids/pacemaker.pid"

note 'The resource tool missing.'
mv "$root/usr/bin/crm_resource" "$demo_root/crm_resource"
intended=2 on nodeA kovahactl resource locate DUMMY_END
mv "$demo_root/crm_resource" "$root/usr/bin/crm_resource"

note 'A resource the cluster does not know: the resource tool says it runs nowhere, and the' \
  'resource manager lists no such name.'
intended=2 on nodeA kovahactl resource locate NOPE
on nodeA kovahactl resource locate DRBD

note 'Erasure without --force says what would be lost and does nothing.'
intended=64 on nodeA kovahactl crm-reset --full
intended=64 on nodeA kovahactl --json remove-remote nodeB
