# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: configuration record, host identity, interface settings, device identity and network information
rootA=$(node_root nodeA)
rootB=$(node_root nodeB)
note 'The whole record; the corosync key is not shown.'
on nodeA kovahactl conf-dump --json

note 'Host names and interfaces as the cluster knows them, seen from each node.'
for node in nodeA nodeB; do
  on $node kovahactl original-hostname
  on $node kovahactl original-hostname --remote
done
on nodeA kovahactl heartbeat-if
on nodeA kovahactl main-if
on nodeA kovahactl ha-hostname get
on nodeA kovahactl ha-hostname set kovapair2
on nodeA kovahactl ha-hostname get

note 'Interface settings. Storing them restarts the service address through its agent while the' \
  "resource manager leaves it alone; stand-ins record the agent's runs and keep the" \
  "is-managed flag so that the resource-manager waits end at once. The cluster step's" \
  'stand-ins come back afterwards.'
mkdir -p "$rootA/usr/kova/kovaha/lib/ocf/resource.d/kovaris"
cat >"$rootA/usr/kova/kovaha/lib/ocf/resource.d/kovaris/IPaddr2" <<SCRIPT
#!/bin/sh
echo "IPaddr2 \$1 (OCF_ROOT=\$OCF_ROOT)" >>"$rootA/ipaddr2.log"
SCRIPT
for tool in crm_resource cibadmin; do
  if [ -e "$rootA/usr/bin/$tool" ]; then mv "$rootA/usr/bin/$tool" "$rootA/usr/bin/$tool.cluster"; fi
done
cat >"$rootA/usr/bin/crm_resource" <<SCRIPT
#!/bin/sh
case "\$*" in
  *"--set-parameter is-managed --meta --parameter-value "*) echo "\$8" >"$rootA/ip-managed" ;;
esac
SCRIPT
cat >"$rootA/usr/bin/cibadmin" <<SCRIPT
#!/bin/sh
case "\$*" in
  *is-managed*) [ "\$(cat "$rootA/ip-managed" 2>/dev/null)" = false ] ;;
  *) exit 105 ;;
esac
SCRIPT
chmod 755 "$rootA/usr/kova/kovaha/lib/ocf/resource.d/kovaris/IPaddr2" "$rootA/usr/bin/crm_resource" \
  "$rootA/usr/bin/cibadmin"
on nodeA kovahactl if get eth0
on nodeA kovahactl if get eth0 --json
on nodeA kovahactl if set ovs_bond1 192.168.20.10 255.255.255.0 1
proof "the stand-in IP agent's record of its runs" "$rootA/ipaddr2.log"
on nodeA kovahactl if get ovs_bond1
on nodeA kovahactl if get bond1
intended=2 on nodeA kovahactl if get eth12
rm -f "$rootA/usr/bin/crm_resource" "$rootA/usr/bin/cibadmin" "$rootA/ip-managed"
for tool in crm_resource cibadmin; do
  if [ -e "$rootA/usr/bin/$tool.cluster" ]; then mv "$rootA/usr/bin/$tool.cluster" "$rootA/usr/bin/$tool"; fi
done

note 'The enabled HA interfaces, and addresses tested against the recorded HA addresses.'
on nodeA kovahactl netinfo
on nodeA kovahactl netinfo --json
mkdir -p "$rootA/var/lib/ha"
printf '192.168.10.10\n' >"$rootA/var/lib/ha/ip.local"
printf '  192.168.20.11  \n' >"$rootA/var/lib/ha/ip.remote"
on nodeA kovahactl ip-conflict 192.168.20.11
intended=1 on nodeA kovahactl ip-conflict 192.168.20.1

note 'MAC addresses: recorded, else the live address of ovs_ethN (there is none here).'
on nodeA kovahactl conf set ha_mac_ 0 00:11:32:0a:00:01
on nodeA kovahactl mac 0
intended=2 on nodeA kovahactl mac 5

note "Serial number and model: none recorded, so the appliance's own."
mkdir -p "$rootA/proc/sys/kernel"
printf 'KV0123456789\n' >"$rootA/proc/sys/kernel/kova_serial"
printf 'upnpmodelname="KS-1200"\n' >>"$rootA/etc.defaults/kovainfo.conf"
on nodeA kovahactl sn
intended=2 on nodeA kovahactl sn --custom
on nodeA kovahactl model

note 'Unbinding on nodeB: forget nodeA, then reset the configuration. Both files come back' \
  'afterwards for the steps that follow.'
confB=$rootB/usr/kova/kovaha/etc/ha.conf
cp "$confB" "$demo_root/ha.conf.nodeB"
rm -f "$demo_root/ha.conf.cache.nodeB"
if [ -e "$rootB/tmp/.ha.conf" ]; then cp "$rootB/tmp/.ha.conf" "$demo_root/ha.conf.cache.nodeB"; fi
note 'Both erase, so they wait for --force.'
intended=64 on nodeB kovahactl conf-clean-remote
on nodeB kovahactl conf-clean-remote --force
show='host[01]|ip[01]|mac0_0|mac1_0|is_hybrid' on nodeB kovahactl conf-dump
on nodeB kovahactl conf-reset --force
show='host[01]|ha_if0|ha_if_enabled0|corosync_key' on nodeB kovahactl conf-dump
cp "$demo_root/ha.conf.nodeB" "$confB"
rm -f "$rootB/tmp/.ha.conf"
if [ -e "$demo_root/ha.conf.cache.nodeB" ]; then cp "$demo_root/ha.conf.cache.nodeB" "$rootB/tmp/.ha.conf"; fi
