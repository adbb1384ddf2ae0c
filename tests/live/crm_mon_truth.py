#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The faults tier's truth: what this node's own Pacemaker reports and what the library's
answers must then be, worked out on its own from the real monitor's XML report.

    crm_mon_truth.py --self NODE --peer NODE [--stack-down]

--stack-down: this node's Corosync or Pacemaker is not running (the test reads that from
the daemons' pids); the report is then not read at all.

It prints, for a test to read without an XML parser of its own:

    node nodeA online standby    one line per node of the report: "online" or "offline",
                                 then each of standby, standby_onfail, unclean, pending
                                 that holds
    running DUMMY_END nodeA      one line per active resource and node it is active on; a
                                 clone's instances go by the clone's name ("DRBD")
    local online active          the status and role the library must give this node,
    remote offline unknown       ... and the peer,
    cluster warning              ... and the pair's status, in the library's words

The expected words come from the tables below, written from what each status and role
means, not from the order in which the library tests its conditions. This file shares no
code with the monitor adapter that the library reads through: a fault in the adapter shows
as a disagreement instead of being repeated here.
"""
import argparse
import subprocess
import sys
import xml.etree.ElementTree as ET

CRM_MON = ["/usr/sbin/crm_mon", "--output-as=xml"]

# The node flags of the report that the appliance's monitor shows as words, in print order.
FLAGS = ("standby", "standby_onfail", "unclean", "pending")

# A node's status by its state in the report; the first row whose every condition holds
# gives it. A condition names a flag and the value it must have ("online" is the node's
# membership).
#   error:           standing by after a failure, whatever else holds
#   offline:         out of the membership and nothing else to say (unclean aside: a lost
#                    node is unclean until the cluster knows it is down)
#   warning_offline: out of the membership, yet in standby or still joining
#   online:          a member with no flag at all
#   warning_online:  a member in standby, unclean or still joining
NODE_STATUS = (
    ({"standby_onfail": True}, "error"),
    ({"online": False, "standby": False, "pending": False}, "offline"),
    ({"online": False}, "warning_offline"),
    ({"online": True, "standby": False, "unclean": False, "pending": False}, "online"),
    ({"online": True}, "warning_online"),
)
# A node the report does not list: nothing to go on.
UNLISTED = "unknown"

# The pair's status by the two hosts' statuses (the table is symmetric: neither host
# counts more). normal: both online; error: either host in error; single_node: one
# online and the other without a configured name; warning: every other pair.
STATUSES = ("online", "warning_online", "warning_offline", "offline", "error", "unknown", "none")
CLUSTER_STATUS = {
    #                  online         warning_online warning_offline offline    error    unknown    none
    "online":          ("normal",      "warning",     "warning",      "warning", "error", "warning", "single_node"),
    "warning_online":  ("warning",     "warning",     "warning",      "warning", "error", "warning", "warning"),
    "warning_offline": ("warning",     "warning",     "warning",      "warning", "error", "warning", "warning"),
    "offline":         ("warning",     "warning",     "warning",      "warning", "error", "warning", "warning"),
    "error":           ("error",       "error",       "error",        "error",   "error", "error",   "error"),
    "unknown":         ("warning",     "warning",     "warning",      "warning", "error", "warning", "warning"),
    "none":            ("single_node", "warning",     "warning",      "warning", "error", "warning", "warning"),
}

# The replicated sets whose standby instances make a node passive.
REPLICATED = ("CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD")

# A node's role by what runs on it; the first row that holds gives it. Only a node whose
# status is exactly online has a role.
#   active:             the chain's last resource runs there
#   active_incomplete:  the chain's first resource runs there, its last does not
#   passive:            no chain, and every replicated set has an instance there
#   passive_incomplete: no chain, and a replicated set has none there
ROLE = (
    (lambda status, on: status != "online", "unknown"),
    (lambda status, on: "DUMMY_END" in on, "active"),
    (lambda status, on: "DUMMY_START" in on, "active_incomplete"),
    (lambda status, on: all(name in on for name in REPLICATED), "passive"),
    (lambda status, on: True, "passive_incomplete"),
)


def read_report(xml_text):
    """(nodes, running): {name: {flag: bool}} and {(resource, node)} from a report."""
    root = ET.fromstring(xml_text)
    nodes = {}
    nodes_element = root.find("nodes")
    for node in nodes_element if nodes_element is not None else ():
        if node.tag != "node":
            continue
        state = {"online": node.attrib.get("online") == "true"}
        for flag in FLAGS:
            state[flag] = node.attrib.get(flag) == "true"
        nodes[node.attrib.get("name", "")] = state
    running = set()
    resources = root.find("resources")
    for top in resources if resources is not None else ():
        name_of = (lambda r, top=top: top.attrib.get("id")) if top.tag == "clone" else (lambda r: r.attrib.get("id"))
        for resource in top.iter("resource"):
            if resource.attrib.get("active") != "true":
                continue
            for where in resource.iter("node"):
                running.add((name_of(resource), where.attrib.get("name", "")))
    return nodes, running


def node_status(state):
    if state is None:
        return UNLISTED
    for conditions, status in NODE_STATUS:
        if all(state[key] == value for key, value in conditions.items()):
            return status
    raise AssertionError("no status row matches %r" % state)


def node_role(status, node, running):
    on = {resource for resource, where in running if where == node}
    for holds, role in ROLE:
        if holds(status, on):
            return role
    raise AssertionError("no role row matches")


def expected(nodes, running, self_name, peer_name):
    """The lines "local ...", "remote ...", "cluster ..." for a node whose stack runs."""
    local = node_status(nodes.get(self_name))
    remote = node_status(nodes.get(peer_name))
    cluster = CLUSTER_STATUS[local][STATUSES.index(remote)]
    return ["local %s %s" % (local, node_role(local, self_name, running)),
            "remote %s %s" % (remote, node_role(remote, peer_name, running)),
            "cluster %s" % cluster]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--self", required=True, dest="self_name")
    parser.add_argument("--peer", required=True)
    parser.add_argument("--stack-down", action="store_true")
    args = parser.parse_args()
    if args.stack_down:
        # Without its own stack a node stands alone and knows nothing of its peer.
        print("local standalone unknown\nremote none unknown\ncluster standalone")
        return 0
    run = subprocess.run(CRM_MON, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    nodes, running = {}, set()
    if run.returncode == 0:
        try:
            nodes, running = read_report(run.stdout)
        except ET.ParseError as err:
            print("crm_mon truth: unreadable report: %s" % err, file=sys.stderr)
            return 1
    # A monitor that cannot reach its cluster lists no node: both statuses unknown.
    for name in sorted(nodes):
        state = nodes[name]
        print(" ".join(["node", name, "online" if state["online"] else "offline"] +
                       [flag for flag in FLAGS if state[flag]]))
    for resource, where in sorted(running):
        print("running %s %s" % (resource, where))
    for line in expected(nodes, running, args.self_name, args.peer):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
