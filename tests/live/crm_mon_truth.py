#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The faults tier's truth: what this node's own Pacemaker reports, from the real monitor's
XML report, in lines a test reads without an XML parser of its own:

    nodeA: ONLINE              one line per node, as the monitor adapter prints it
    running DUMMY_END nodeA    one line per active resource and node it is active on; a
                               clone's instances go by the clone's name ("DRBD")

When the real monitor fails (this node's Pacemaker is not reachable) nothing is printed and
the monitor's status is the exit status.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

from crm_mon_adapter import REAL_CRM_MON, node_lines


def running_lines(report):
    """"running NAME NODE" for every active resource of the report, sorted."""
    lines = set()
    for top in ET.fromstring(report).findall("./resources/*"):
        for resource in top.iter("resource"):
            if resource.get("active") != "true":
                continue
            name = top.get("id") if top.tag == "clone" else resource.get("id")
            for node in resource.findall("node"):
                lines.add("running %s %s" % (name, node.get("name", "")))
    return sorted(lines)


def main():
    run = subprocess.run([REAL_CRM_MON, "--output-as=xml"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=False)
    if run.returncode != 0:
        return run.returncode
    try:
        lines = node_lines(run.stdout) + running_lines(run.stdout)
    except ET.ParseError as err:
        print("crm_mon truth: unreadable report: %s" % err, file=sys.stderr)
        return 1
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
