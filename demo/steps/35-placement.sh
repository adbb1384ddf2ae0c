# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: placement: location constraints set, tested and lifted on nodeA; the CIB clean-up
note "nodeA's cibadmin becomes a small stand-in that keeps location constraints as \"ID NODE\"" \
  'lines, so each change is confirmed at once; every other query finds nothing.'
root=$(node_root nodeA)
cat >"$root/usr/bin/cibadmin" <<SCRIPT
#!/bin/sh
store="$root/cib-constraints"
touch "\$store"
arg=\$(for a; do last=\$a; done; printf '%s' "\$last")
id=\$(printf '%s' "\$arg" | sed -n "s/^[^@]*@\{0,1\}id=[\"']\([^\"']*\)[\"'].*/\1/p")
node=\$(printf '%s' "\$arg" | sed -n 's/.*node=["]\([^"]*\)["].*/\1/p')
case "\$1 \$2" in
  "--create -X") echo "\$id \$node" >>"\$store" ;;
  "--delete --xpath") grep -v "^\$id " "\$store" >"\$store.new"; mv "\$store.new" "\$store" ;;
  "--query --local") grep -q " \$node\$" "\$store" || exit 105 ;;
  "--query --xpath") grep -qx "\$id \$node" "\$store" || exit 105 ;;
  "-Ql --xpath") case "\$arg" in //rsc_location*) grep -q "^\$id " "\$store" || exit 105 ;; *) exit 105 ;; esac ;;
  *) exit 105 ;;
esac
SCRIPT
printf '#!/bin/sh\nexit 0\n' >"$root/usr/bin/crm"
chmod 755 "$root/usr/bin/cibadmin" "$root/usr/bin/crm"

on nodeA kovahactl constraint add remote sb
on nodeA kovahactl constraint add local memsize
on nodeA kovahactl constraint has remote sb
on nodeA kovahactl constraint has nodeB sb
intended=1 on nodeA kovahactl constraint has remote memsize
on nodeA kovahactl constraint any remote
on nodeA kovahactl constraint remove remote sb
intended=1 on nodeA kovahactl constraint any remote
on nodeA kovahactl constraint any local
intended=64 on nodeA kovahactl constraint any remote --bogus
on nodeA kovahactl clean-state

note "online checks the node's status afterwards: the monitor no longer lists nodeB, so the" \
  "library's call returns at once and the tool reports what it found."
printf 'nodeA: ONLINE\n' >"$cluster_view/crm_mon.out"
intended=2 on nodeA kovahactl online remote
printf 'nodeA: ONLINE\nnodeB: ONLINE STANDBY\n' >"$cluster_view/crm_mon.out"
