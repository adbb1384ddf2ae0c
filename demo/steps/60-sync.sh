# SPDX-License-Identifier: LGPL-2.1-or-later
# demo: the config-sync daemon: status, events, abandoned events, a consistency check
note "nodeA runs the test suite's stand-in daemon (tests/fakes/lsyncd), scripted with one answer" \
  'per request in the order asked. While it runs the demo talks to it through its named pipes;' \
  'once it is stopped, the pid file names a process that is gone.'
rootA=$(node_root nodeA)
fake_lsyncd="$build/tests/fakes/lsyncd/fake_lsyncd"
if [ ! -x "$fake_lsyncd" ]; then
  echo "    (skipped: $fake_lsyncd is not built; it comes with the test suite)"
  return 0
fi
cat >"$rootA/fake_lsyncd.script" <<'SCRIPT'
reply
line 4
line running:true
line inotify:true
line rsync:false
line error desc:rsync to nodeB failed: connection refused
reply
line 2
line Modify:/usr/kova/kovaha/etc/ha.conf
line Create:/etc/kovainfo.conf
reply
line 1
line Delete:/etc/old.conf
reply
reply
line 2
line running:true
line rsync:true
SCRIPT
KOVAHA_SANDBOX_ROOT=$rootA "$fake_lsyncd" "$rootA/fake_lsyncd.script" "$rootA/fake_lsyncd.commands" \
  >"$rootA/fake_lsyncd.out" 2>&1 &
fake_pid=$!
for _ in $(seq 100); do [ -e "$rootA/var/run/ha/lsyncd.pid" ] && break; sleep 0.05; done

# The daemon logs a command once its answer is complete; the next request waits for that.
answered() {
  for _ in $(seq 100); do
    [ "$(cat "$rootA/fake_lsyncd.commands" 2>/dev/null | wc -l)" -ge "$1" ] && return
    sleep 0.02
  done
}
on nodeA kovahactl sync status
answered 1
on nodeA kovahactl sync events
answered 2
on nodeA kovahactl sync abandoned --json
answered 3
on nodeA kovahactl sync check
answered 4
on nodeA kovahactl sync status --json
note 'Every conversation ends by removing the client lock file.'
[ -e "$rootA/tmp/ha.lsyncd.lock" ] && echo "    client lock file left behind" || echo "    no client lock file left"

kill "$fake_pid"
wait "$fake_pid" 2>/dev/null || true
intended=2 on nodeA kovahactl sync status
