# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: peer messages: a log entry relayed to the other node, remote storage commands, markers
note "nodeA sends. Its node tool is a small stand-in for the cluster's message transport and the" \
  "receiver on nodeB: each text lands in nodeB's inbox, a \"-fIlE-:\" reference with the file's" \
  'content, and a log request is answered on nodeA as the receiver would.'
rootA=$(node_root nodeA)
rootB=$(node_root nodeB)
mkdir -p "$rootA/usr/bin" "$rootA/usr/kova/kovaha/var/run"
echo $$ >"$rootA/usr/kova/kovaha/var/run/corosync.pid"
echo $$ >"$rootA/usr/kova/kovaha/var/run/pacemaker.pid"
printf '#!/bin/sh\nprintf "nodeA: ONLINE\\nnodeB: ONLINE\\n"\n' >"$rootA/usr/bin/crm_mon"
cat >"$rootA/usr/bin/crm_node" <<SCRIPT
#!/bin/sh
# crm_node --node HOST --mesg TEXT
inbox="$demo_root/\$2/inbox"
case "\$4" in
  -fIlE-:*)
    file=\${4#-fIlE-:}
    { echo "[file reference]"; cat "\$file"; } >>"\$inbox"
    [ "\$(head -n 1 "\$file")" = "LOGREQ  " ] && : >"$rootA/tmp/ha/ha_kovalog_resp"
    ;;
  *) printf '%s\n' "\$4" >>"\$inbox" ;;
esac
exit 0
SCRIPT
chmod 755 "$rootA/usr/bin/crm_mon" "$rootA/usr/bin/crm_node"

on nodeA kovahactl send-log 1 2 "Disk 3 was removed" admin
note 'An operand that begins with a hyphen comes after "--".'
intended=64 on nodeA kovahactl smart "-t short /dev/sda"
on nodeA kovahactl smart -- "-t short /dev/sda"
on nodeA kovahactl trim /volume1
on nodeA kovahactl sys-part
proof "what nodeB's stand-in receiver got" "$rootB/inbox"
note 'Nothing of the relay is left on nodeA.'
ls -A "$rootA/tmp/ha" | sed 's/^/    nodeA \/tmp\/ha: /'

note 'The markers other storage programs read on this node.'
on nodeA kovahactl expand-pre /volume1
proof "nodeA's space-expansion marker, /tmp/ha/ha_is_expanding_space" "$rootA/tmp/ha/ha_is_expanding_space"
on nodeA kovahactl fake-drbd set primary
on nodeA kovahactl fake-drbd get
on nodeA kovahactl fake-drbd set secondary
on nodeA kovahactl fake-drbd get
intended=64 on nodeA kovahactl fake-drbd set 3
on nodeA kovahactl fake-drbd clear
on nodeA kovahactl fake-drbd get
