// SPDX-License-Identifier: LGPL-2.1-or-later
// One look at the pair, for the metrics, the live view and status --full: what the
// library's exports answer (node and pair status, role, HA and sync state, where each
// resource of the chain runs, failed operations), and the two things only the resource
// manager's own reports say (the promoted node of each multi-state set, what failed where).
// Each question is asked once per look; the resource manager is asked only when this node
// can ask it (HA enabled, the cluster stack running, this node online).
#ifndef KOVAHACTL_OBSERVE_PAIR_STATE_H
#define KOVAHACTL_OBSERVE_PAIR_STATE_H

#include <string>
#include <vector>

#include "kovaha_state.h"
#include "observe/crm_reports.h"

namespace kovahactl {

struct NodeState {
  const char *side;        // "local" or "remote"
  std::string host;        // its configured host name, "" when none is configured
  const char *configured;  // "host0" or "host1" when host is one of them, else ""
  _tag_NODE_STATUS_ status;
};

struct ResourcePlacement {
  std::string resource;             // as the resource tool locates it: DRBD, SERV, ...
  std::vector<std::string> runsOn;  // the configured nodes it runs on
  bool multiState = false;          // a replicated set, with a promoted instance
  bool promotedKnown = false;       // multiState and the resource tool answered (runsOn too)
  std::string promoted;             // the node of the promoted instance, "" for none
};

// Where the chain runs and what failed; asked only where the resource manager can be.
struct Placement {
  bool asked = false;
  std::vector<ResourcePlacement> resources;
  bool failedLocal = false;  // HACrmHasFailedOp of each node
  bool failedRemote = false;
  bool failuresKnown = false;  // the status section could be read
  std::vector<FailedOperation> failures;
};

struct PairState {
  bool haEnabled = false;
  bool corosyncRunning = false;
  bool pacemakerRunning = false;
  bool pacemakerAnswered = false;  // Pacemaker runs and the monitor answered for this node
  bool syncAnswered = false;       // the sync daemon answered its status request
  bool active = false;             // the HA service's active marker
  bool binding = false;
  int clusterStatus = 0;                          // HAStatusGet
  _tag_NODE_ROLE_TYPE_ role = NODE_ROLE_UNKNOWN;  // this node's
  NodeState local{"local", "", "", NODE_STATUS_UNKNOWN};
  NodeState remote{"remote", "", "", NODE_STATUS_UNKNOWN};
  Placement placement;
  double seconds = 0;  // how long the look took
};

// The resources of the chain as the resource tool locates them: a multi-state set or clone
// by its own name, its primitive's without the trailing "_" (ms DRBD DRBD_).
std::vector<std::string> ChainResources();

// Where each resource of the chain runs on the two named nodes, the promoted node of each
// multi-state set, and the failed operations. A multi-state set is located once, by the
// resource tool's own report, which says both where it runs and where it is promoted.
Placement AskPlacement(const std::string &localHost, const std::string &remoteHost);

// The whole look.
PairState CollectPairState();

}  // namespace kovahactl

#endif
