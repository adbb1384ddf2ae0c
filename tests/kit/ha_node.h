// SPDX-License-Identifier: LGPL-2.1-or-later
// One node of an HA pair as a test root holds it: the HA-enabled marker, the cluster
// daemons' pid files, this node's own host name and ha.conf. Each writes the file the
// library reads at its fixed path under root and returns false (errno set) when it cannot.
#ifndef KOVAHA_TESTS_KIT_HA_NODE_H
#define KOVAHA_TESTS_KIT_HA_NODE_H

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace kovaha::kit {

using ConfPairs = std::vector<std::pair<std::string, std::string>>;

// Creates "/tmp/.ha.running": HA counts as enabled.
bool EnableHa(const std::string &root);
// Writes both cluster daemons' pid files: Corosync and Pacemaker count as running while
// those processes live.
bool MarkClusterStackRunning(const std::string &root, pid_t corosync, pid_t pacemakerd);
// Writes this node's own host name, the bare name, to "/tmp/.ha.hostname.original".
bool SetOwnHostname(const std::string &root, const std::string &name);

// The text of ha.conf holding pairs as key="value" lines, in the order given.
std::string HaConfText(const ConfPairs &pairs);
// Writes "/usr/kova/kovaha/etc/ha.conf" with HaConfText(pairs).
bool WriteHaConf(const std::string &root, const ConfPairs &pairs);
// The pair most tests configure: nodeA as host0, nodeB as host1.
ConfPairs NodeAAndNodeB();

// The usual start of a cluster test: HA enabled, the cluster stack running (both pid files
// name this process), this machine is nodeA, and ha.conf holds conf.
bool BeNodeAOfRunningPair(const std::string &root, const ConfPairs &conf = NodeAAndNodeB());

}  // namespace kovaha::kit

#endif
