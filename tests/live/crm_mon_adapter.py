#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The live tier's cluster monitor: what the library runs as "crm_mon -1 -S".

Stock crm_mon has no -S. The appliance's own monitor prints one line per node: the node's
name, a colon, and the upper-case state words the library reads. This adapter makes those
lines from the real monitor's XML report: ONLINE or OFFLINE, then STANDBY, ONFAIL
(standby after a failure), UNCLEAN and PENDING where they apply, e.g. "nodeA: ONLINE STANDBY".

Its arguments are accepted and ignored. When the real monitor fails it prints no node
lines and exits with the monitor's status, as a monitor that cannot reach the cluster does.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

REAL_CRM_MON = "/usr/sbin/crm_mon"

# XML attribute of a <node> -> word printed when it is "true", in the order printed.
FLAG_WORDS = (
    ("standby", "STANDBY"),
    ("standby_onfail", "ONFAIL"),
    ("unclean", "UNCLEAN"),
    ("pending", "PENDING"),
)


def node_lines(report):
    """One "NAME: WORDS" line per node of the report's node list."""
    lines = []
    for node in ET.fromstring(report).findall("./nodes/node"):
        words = ["ONLINE" if node.get("online") == "true" else "OFFLINE"]
        words += [word for attr, word in FLAG_WORDS if node.get(attr) == "true"]
        lines.append("%s: %s" % (node.get("name", ""), " ".join(words)))
    return lines


def main():
    run = subprocess.run([REAL_CRM_MON, "--output-as=xml"], stdout=subprocess.PIPE, check=False)
    try:
        lines = node_lines(run.stdout)
    except ET.ParseError as err:
        print("crm_mon adapter: unreadable report: %s" % err, file=sys.stderr)
        return run.returncode or 1
    for line in lines:
        print(line)
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
