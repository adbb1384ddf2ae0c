// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/pair_view.h"

#include <time.h>

#include <cstdio>

#include "facts/state_status_names.h"

namespace kovahactl {
namespace {

// Turns an already collected PairState into text lines, asking the cluster nothing itself.
// PairViewLines lays out the node table, then the chain and its failures through AddPlacement,
// then the HA and stack summary. Text that may be empty mostly passes through OrNone, so a gap
// shows as a word.
const char *YesNo(bool yes) { return yes ? "yes" : "no"; }

// Printf into a string; the view's lines are short.
template <typename... Args>
std::string Format(const char *format, Args... args) {
  // Longer text is cut at 511 characters. The arguments reach a C variadic call, so strings must
  // be passed as c_str().
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

std::string OrNone(const std::string &text) { return text.empty() ? "(none)" : text; }

std::string NodeLine(const NodeState &node, const std::string &localRole) {
  // side is a char pointer; wrapping the literal in std::string compares the text, not the
  // addresses. The remote role stays blank because the state holds only this node's.
  const std::string role = node.side == std::string("local") ? localRole : "";
  // These widths must match the heading row in PairViewLines. They are minimums, so a host name
  // over 20 characters shifts the rest of its row.
  return Format("  %-20s %-6s %-7s %-16s %s", OrNone(node.host).c_str(), node.configured, node.side,
                kovaha::NodeStatusNameOf(node.status), role.c_str());
}

void AddPlacement(const Placement &p, std::vector<std::string> *lines) {
  lines->push_back("Chain (where each resource runs):");
  for (const ResourcePlacement &r : p.resources) {
    std::string on;
    for (const std::string &h : r.runsOn) on += (on.empty() ? "" : " ") + h;
    std::string promoted;
    // Blank for a plain resource, "(none)" when the tool answered without a promoted node, "(not
    // known)" when it gave no usable answer.
    if (r.multiState) promoted = "promoted: " + (r.promotedKnown ? OrNone(r.promoted) : std::string("(not known)"));
    lines->push_back(
        Format("  %-16s %-30s %s", r.resource.c_str(), on.empty() ? "stopped" : on.c_str(), promoted.c_str()));
  }
  lines->push_back(Format("Failed operations: local %s, remote %s", YesNo(p.failedLocal), YesNo(p.failedRemote)));
  // Returning here keeps an unread status from looking like an empty list of failures.
  if (!p.failuresKnown) {
    lines->push_back("  (the CIB status could not be read)");
    return;
  }
  for (const FailedOperation &f : p.failures) {
    // A recurring operation (a monitor) says how often it runs; a one-off has interval 0.
    const std::string every = f.interval.empty() || f.interval == "0" ? "" : " every " + f.interval + " ms";
    // For example, a monitor with interval "10000" prints "monitor every 10000 ms on" and the
    // node; with interval "0" the "every" part disappears.
    lines->push_back(Format("  %s %s%s on %s, fail count %s", f.resource.c_str(), OrNone(f.operation).c_str(),
                            every.c_str(), f.node.c_str(), f.count.c_str()));
  }
}

}  // namespace

std::vector<std::string> PairViewLines(const PairState &state) {
  std::vector<std::string> lines;
  lines.push_back(Format("kovaha pair: %s", kovaha::ClusterStatusNameOf(state.clusterStatus)));
  lines.push_back("");
  lines.push_back(Format("  %-20s %-6s %-7s %-16s %s", "NODE", "HOST", "SIDE", "STATUS", "ROLE"));
  const std::string role = kovaha::NodeRoleNameOf(state.role);
  lines.push_back(NodeLine(state.local, role));
  lines.push_back(NodeLine(state.remote, role));
  lines.push_back("");
  if (state.placement.asked) {
    AddPlacement(state.placement, &lines);
  } else {
    lines.push_back("Chain: not asked (the resource manager cannot be asked from this node)");
  }
  lines.push_back("");
  lines.push_back(Format("HA enabled: %s   service active: %s   binding: %s", YesNo(state.haEnabled),
                         YesNo(state.active), YesNo(state.binding)));
  lines.push_back(
      Format("Corosync: %s   Pacemaker: %s   sync daemon: %s", state.corosyncRunning ? "running" : "not running",
             state.pacemakerRunning ? "running" : "not running", state.syncAnswered ? "answering" : "not answering"));
  return lines;
}

std::string RefreshLine(int intervalSeconds) {
  const time_t now = time(nullptr);
  struct tm local {};
  // Stays empty if the local time cannot be had, and the line is still built. The formatted time,
  // such as "2027-01-04 04:56:01", takes 19 characters plus the terminator.
  char when[32] = "";
  if (localtime_r(&now, &local) != nullptr) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  return Format("Last refresh: %s (every %d s; q quits)", when, intervalSeconds);
}

}  // namespace kovahactl
