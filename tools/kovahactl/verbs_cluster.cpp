// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the cluster reading and the service-IP resource: status, resource
// locate|configured, ip manage|unmanage|restart|is-unmanaged.
#include <cstddef>
#include <string>

#include "kovaha_conf.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "node_words.h"
#include "state/status_names.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// The names in a table's order, then "or unknown": what the status verb may print.
template <std::size_t N>
std::string NamesOrUnknown(const kovaha::StatusName (&table)[N]) {
  std::string out;
  for (const kovaha::StatusName &row : table) out += row.name + std::string(", ");
  // Each row left a trailing ", ", and the last one becomes " or ": rows a and b give "a, b, ",
  // then "a, b or ", and the unknown name follows. A C++ array has at least one element, so there
  // are always two characters to replace.
  out.replace(out.size() - 2, 2, " or ");
  return out + kovaha::kUnknownName;
}

std::string NodeStatusNames() {
  std::string out;
  // The separator goes in front of each name but the first, so nothing has to be trimmed
  // afterwards.
  for (const char *name : kovaha::kNodeStatusNames) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

int Status(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  // ordered_json keeps insertion order, so the output runs cluster, then the nodes in NodeWords
  // order, then role. kStatusOutput describes the same order and must change along with it.
  nlohmann::ordered_json result = {{"cluster", kovaha::ClusterStatusNameOf(HAStatusGet())}};
  for (const std::string &word : NodeWords()) {
    Node node;
    ParseNode(inv, word, &node);
    result[word] = {{"name", node.host}, {"status", HANodeStatusStr(HANodeStatusGet(node.type))}};
  }
  result["role"] = kovaha::NodeRoleNameOf(KOVAHANodeRoleGet());
  return Print(inv, result);
}

int Resource(const Invocation &inv) {
  const auto &args = inv.args;
  if (args.size() >= 2 && args.size() <= 3 && args[0] == "locate") {
    // A null host asks about any node, which is what locate without NODE means.
    if (args.size() == 2) return Answer(inv, "running", HACrmIsResourceRunningAt(nullptr, args[1].c_str()));
    Node node;
    if (ParseNode(inv, args[2], &node) != kExitOk) return kExitUsage;
    // A node word can be valid and still have no host name. Stopping here keeps an empty name out
    // of the query below.
    if (node.host.empty()) return Failed(inv, "no host name is configured for %s", node.word.c_str());
    return Answer(inv, "running", HACrmIsResourceRunningAt(node.host.c_str(), args[1].c_str()));
  }
  if (args.size() == 2 && args[0] == "configured")
    return Answer(inv, "configured", HACrmIsResourceConfigured(args[1].c_str()));
  return UsageError(inv);
}

// Managing and unmanaging are judged by the attribute the CIB shows afterwards.
int SetManaged(const Invocation &inv, bool managed) {
  managed ? HACrmManageIP() : HACrmUnmanageIP();
  // True means the attribute did not follow the request. After manage, an answer of 1 gives true
  // == true, a failure; after unmanage, an answer of 0 gives false == false, also a failure.
  if ((HACrmIsIPUnmanaged() == 1) == managed)
    return Failed(inv, "the service-IP resource is still %s", managed ? "unmanaged" : "managed");
  return kExitOk;
}

int Ip(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  const std::string &op = inv.args[0];
  if (op == "manage") return SetManaged(inv, true);
  if (op == "unmanage") return SetManaged(inv, false);
  if (op == "is-unmanaged") return Answer(inv, "unmanaged", HACrmIsIPUnmanaged());
  if (op == "restart") {
    if (HACrmRestartIP() == 0) return kExitOk;
    return Failed(inv, "the service address could not be restarted (the IP resource stays unmanaged)");
  }
  return UsageError(inv);
}

// Objects at namespace scope in one file are initialised in order of definition, so this string
// must stay above kStatus, which takes its c_str(). At this scope it also outlives that
// constructor call.
const std::string kStatusOutput = "cluster (" + NamesOrUnknown(kovaha::kClusterStatusNames) +
                                  "); host0, host1, local, remote, each with name and status (" + NodeStatusNames() +
                                  "); role (" + NamesOrUnknown(kovaha::kNodeRoleNames) + ").";
const VerbRegistration kStatus({"status", "status",
                                "Prints the pair's status, each node's configured host name and status, and this "
                                "node's role.",
                                {}, kStatusOutput.c_str(), nullptr, "", kNoKinds, Status});
// The values are matched by position here, so the empty and null entries hold places and cannot be
// dropped.
const VerbRegistration kResource({"resource", "resource locate R [NODE] | resource configured R",
                                  "Tells whether resource R runs on NODE (on any node without NODE), or whether the "
                                  "resource manager lists R.",
                                  {}, "locate: running; configured: configured (true or false; exit 0 or 1).",
                                  nullptr, "locate configured", kTakesNode, Resource});
// The operation words appear in the synopsis, in the word list and in the comparisons in Ip; a new
// operation has to be added to all three.
const VerbRegistration kIp({"ip", "ip manage | ip unmanage | ip restart | ip is-unmanaged",
                            "Gives the service-IP resource to the resource manager or takes it away (and checks "
                            "the CIB shows it), restarts the address through its agent, or tells whether it is "
                            "unmanaged.",
                            {}, "is-unmanaged: unmanaged (true or false; exit 0 or 1).", nullptr,
                            "manage unmanage restart is-unmanaged", kNoKinds, Ip});

}  // namespace
}  // namespace kovahactl
