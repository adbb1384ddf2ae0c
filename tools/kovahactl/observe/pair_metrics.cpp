// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/pair_metrics.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "facts/state_status_names.h"

namespace kovahactl {
namespace {

using Labels = std::vector<prometheus::ClientMetric::Label>;

// Builds one gauge family: the constructor sets its name and help, Add appends a series for each
// new label set, and Take hands the result over.
class Family {
 public:
  Family(const char *name, const std::string &help) {
    family_.name = std::string("kovaha_") + name;
    family_.help = help;
    family_.type = prometheus::MetricType::Gauge;
  }
  Family &Add(double value, Labels labels = {}) {
    // Two series with the same name and labels would make the page invalid for Prometheus, so a
    // repeated label set is dropped and the first value stays. The set keeps its own copy, which
    // is why labels can still be moved into the metric below.
    if (!seen_.insert(labels).second) return *this;
    prometheus::ClientMetric metric;
    metric.label = std::move(labels);
    metric.gauge.value = value;
    family_.metric.push_back(std::move(metric));
    return *this;
  }
  // Yes and no become 1 and 0. Callers pass a bool or a double: an int would match both overloads
  // equally well and not compile, hence 1.0 for the constant series.
  Family &Add(bool value, Labels labels = {}) { return Add(value ? 1.0 : 0.0, std::move(labels)); }
  // Moves the family out, so it is the last call on the object.
  prometheus::MetricFamily Take() { return std::move(family_); }

 private:
  prometheus::MetricFamily family_;
  // Label lists compare element by element, so the same labels in another order would count as a
  // different series; each family keeps to one order.
  std::set<Labels> seen_;
};

// "INFINITY" is how the resource manager records a fail count that bans the resource.
double FailCountValue(const std::string &count) {
  if (count == "INFINITY" || count == "+INFINITY") return std::numeric_limits<double>::infinity();
  try {
    // Text that does not start with a number, or a number out of range, ends up as NaN, so the
    // series stays on the page without a made-up count.
    return std::stod(count);
  } catch (const std::exception &) {
    return std::numeric_limits<double>::quiet_NaN();
  }
}

// Adds the families that rest on the resource manager's placement report. They are appended even
// when empty; PairMetricsText removes those without series.
void AddPlacement(const PairState &state, std::vector<prometheus::MetricFamily> *families) {
  const Placement &p = state.placement;
  // Nodes without a host name are left out, as their node label would be empty.
  std::vector<std::string> hosts;
  for (const NodeState *n : {&state.local, &state.remote})
    if (!n->host.empty()) hosts.push_back(n->host);
  Family running("resource_running",
                 "1 when the resource of the chain runs on the node, as the resource tool "
                 "locates it; every resource and configured node is listed, stopped ones at 0.");
  Family promoted("resource_promoted",
                  "1 on the node that holds the promoted instance of the multi-state set; "
                  "0 on the others (all 0 when no instance is promoted).");
  for (const ResourcePlacement &r : p.resources) {
    // Each resource is paired with each host, so two resources on two nodes give four series, and
    // a stopped resource shows as 0 instead of vanishing. A node in runsOn that is not among hosts
    // gets no series.
    for (const std::string &h : hosts) {
      const bool on = std::find(r.runsOn.begin(), r.runsOn.end(), h) != r.runsOn.end();
      running.Add(on, {{"node", h}, {"resource", r.resource}});
      // Where the promoted instance is not known, no series is written, because a 0 would claim
      // that the node does not hold it. When known but empty, promoted matches no host and all are
      // 0.
      if (r.promotedKnown) promoted.Add(r.promoted == h, {{"node", h}, {"resource", r.resource}});
    }
  }
  Family failed("failed_operations", "1 when the CIB records failed operations (fail counts) of the node.");
  if (!state.local.host.empty()) failed.Add(p.failedLocal, {{"node", state.local.host}, {"side", "local"}});
  if (!state.remote.host.empty()) failed.Add(p.failedRemote, {{"node", state.remote.host}, {"side", "remote"}});
  families->push_back(running.Take());
  families->push_back(promoted.Take());
  families->push_back(failed.Take());
  // Without a failure list the family is left out instead of suggesting that there are no
  // failures.
  if (p.failuresKnown) {
    Family counts("resource_failures",
                  "The fail count the resource manager records for an operation of a resource "
                  "on a node (+Inf: the resource is banned from the node).");
    for (const FailedOperation &f : p.failures)
      counts.Add(FailCountValue(f.count),
                 {{"interval_ms", f.interval}, {"node", f.node}, {"operation", f.operation}, {"resource", f.resource}});
    families->push_back(counts.Take());
  }
}

}  // namespace

// Turns one collected state into the whole page in the Prometheus text format. The state is only
// read; families appear in the order they are pushed here, and what could not be learned is left
// out where a 0 would mislead.
std::string PairMetricsText(const PairState &state) {
  std::vector<prometheus::MetricFamily> families;
  families.push_back(Family("up",
                            "1 when the source could be asked in this collection: pacemaker (it runs and "
                            "its monitor answered for this node), corosync (it runs), sync (the "
                            "configuration-sync daemon answered its status request).")
                         .Add(state.pacemakerAnswered, {{"source", "pacemaker"}})
                         .Add(state.corosyncRunning, {{"source", "corosync"}})
                         .Add(state.syncAnswered, {{"source", "sync"}})
                         .Take());
  std::string statuses;
  // The status names in the help text come from the same header as the label values; the separator
  // goes before every name but the first.
  for (const char *name : kovaha::kNodeStatusNames) statuses += (statuses.empty() ? "" : ", ") + std::string(name);
  Family nodes("node_status", "1 for each node of the pair, with its status (" + statuses +
                                  ") and its configured role (host: host0 or host1; side: local or remote) as labels.");
  // The value is always 1 and the status is a label, so a change of status ends one series and
  // starts another. Both nodes are listed even if a host name is empty; the side label keeps their
  // series apart.
  for (const NodeState *n : {&state.local, &state.remote})
    nodes.Add(1.0, {{"host", n->configured},
                    {"node", n->host},
                    {"side", n->side},
                    {"status", kovaha::NodeStatusNameOf(n->status)}});
  families.push_back(nodes.Take());
  families.push_back(Family("pair_status",
                            "1 with the pair's status as its label: normal, warning, error, "
                            "standalone, single_node or unknown.")
                         .Add(1.0, {{"status", kovaha::ClusterStatusNameOf(state.clusterStatus)}})
                         .Take());
  families.push_back(Family("node_role",
                            "1 with this node's role as the resource manager shows it: active, "
                            "passive, passive_incomplete, active_incomplete, safemode or unknown.")
                         .Add(1.0, {{"node", state.local.host}, {"role", kovaha::NodeRoleNameOf(state.role)}})
                         .Take());
  // If placement was not asked for, its families are missing altogether, since zeros would read as
  // stopped resources.
  if (state.placement.asked) AddPlacement(state, &families);
  families.push_back(Family("ha_enabled", "1 when HA is enabled on this node.").Add(state.haEnabled).Take());
  families.push_back(Family("service_active",
                            "1 when the HA service's active marker is set on this node (it "
                            "has taken the active role).")
                         .Add(state.active)
                         .Take());
  families.push_back(Family("binding", "1 while a binding of the pair is in progress.").Add(state.binding).Take());
  // seconds has to be a double here: a bool would pick the other overload and be flattened to 0 or
  // 1.
  families.push_back(Family("collection_duration_seconds", "How long this collection took.").Add(state.seconds).Take());
  // A family with no series (no fail counts recorded) says nothing.
  families.erase(std::remove_if(families.begin(), families.end(), [](const auto &f) { return f.metric.empty(); }),
                 families.end());
  std::ostringstream out;
  // Serialization comes after the empty families are erased, as it would otherwise write their
  // help and type lines with no series below them.
  prometheus::TextSerializer().Serialize(out, families);
  return out.str();
}

}  // namespace kovahactl
