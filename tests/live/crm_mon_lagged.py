#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The monitor adapter's report as it was KOVAHA_FAULTS_LAG seconds ago: the faults tier's
proof that it can fail. Put in the monitor's tool slot, it makes the library answer from a
cluster that is that many seconds old, as a library that cached or lagged would.

Each run runs the adapter (crm_mon_adapter.py beside this file, with the same arguments),
adds its output and exit status to a history kept in the caller's sandbox root
(KOVAHA_SANDBOX_ROOT), and prints the newest entry that is at least the lag old, or the
oldest entry while none is. Entries older than the one served are dropped. Callers run at
once: the history is taken under an exclusive lock.
"""
import fcntl
import json
import os
import subprocess
import sys
import time

ADAPTER = os.path.join(os.path.dirname(os.path.realpath(__file__)), "crm_mon_adapter.py")


def main():
    lag = float(os.environ["KOVAHA_FAULTS_LAG"])
    history_path = os.path.join(os.environ["KOVAHA_SANDBOX_ROOT"], "crm_mon_lagged.history")
    run = subprocess.run([ADAPTER] + sys.argv[1:], stdout=subprocess.PIPE, check=False)
    now = time.monotonic()
    with open(history_path, "a+", encoding="utf-8") as history:
        fcntl.flock(history, fcntl.LOCK_EX)
        history.seek(0)
        entries = [json.loads(line) for line in history if line.strip()]
        entries.append({"at": now, "out": run.stdout.decode("utf-8", "replace"), "status": run.returncode})
        old_enough = [entry for entry in entries if entry["at"] <= now - lag]
        served = old_enough[-1] if old_enough else entries[0]
        history.seek(0)
        history.truncate()
        for entry in entries:
            if entry["at"] >= served["at"]:
                history.write(json.dumps(entry) + "\n")
    sys.stdout.write(served["out"])
    return served["status"]


if __name__ == "__main__":
    sys.exit(main())
