# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: typed configuration: local and remote types resolve differently on each node
for node in nodeA nodeB; do
  on $node kovahactl is-running
  on $node kovahactl hostname
  on $node kovahactl direction
  on $node kovahactl conf get local_host
  on $node kovahactl conf get remote_host
  on $node kovahactl conf get remote_ip
  on $node kovahactl conf get local_mac 0
done
on nodeA kovahactl conf set ha_if 1 eth2
on nodeA kovahactl conf get ha_if 1
intended=2 on nodeA kovahactl conf get ha_if 12
on nodeA kovahactl conf get ha_if --json 1
note "Usage errors exit 64 with the verb's synopsis; --version names the library."
intended=64 on nodeA kovahactl conf get no_such_key
intended=64 on nodeA kovahactl conf get ha_if one
intended=64 on nodeA kovahactl no-such-verb
on nodeA kovahactl --version
on nodeA kovahactl help online
