// Verbs over the cluster reading and the service-IP resource: status, resource
// locate|configured, ip manage|unmanage|restart|is-unmanaged.
#include <cstdio>

#include "kovaha_conf.h"
#include "kovaha_crm.h"
#include "kovaha_state.h"
#include "verbs.h"

namespace kovahactl {
namespace {

const char *ClusterStatusName(int status) {
  switch (status) {
    case HA_STATUS_NORMAL: return "normal";
    case HA_STATUS_WARNING: return "warning";
    case HA_STATUS_ERROR: return "error";
    case HA_STATUS_STANDALONE: return "standalone";
    case HA_STATUS_SINGLE_NODE: return "single_node";
    default: return "unknown";
  }
}

const char *RoleName(_tag_NODE_ROLE_TYPE_ role) {
  switch (role) {
    case NODE_ROLE_ACTIVE: return "active";
    case NODE_ROLE_PASSIVE: return "passive";
    case NODE_ROLE_PASSIVE_INCOMPLETE: return "passive_incomplete";
    case NODE_ROLE_ACTIVE_INCOMPLETE: return "active_incomplete";
    case NODE_ROLE_SAFEMODE: return "safemode";
    default: return "unknown";
  }
}

int Status(const Args &args) {
  if (!args.empty()) return UsageError("status");
  std::printf("cluster=%s\n", ClusterStatusName(HAStatusGet()));
  const struct {
    const char *label;
    _tag_NODE_TYPE_ node;
  } nodes[] = {{"host0", NODE_TYPE_HOST0}, {"host1", NODE_TYPE_HOST1}, {"local", NODE_TYPE_LOCAL},
               {"remote", NODE_TYPE_REMOTE}};
  for (const auto &n : nodes) {
    char name[64] = {0};
    HAGetNodeHostName(n.node, name, sizeof name);
    std::printf("%s=%s %s\n", n.label, name[0] != '\0' ? name : "-", HANodeStatusStr(HANodeStatusGet(n.node)));
  }
  std::printf("role=%s\n", RoleName(KOVAHANodeRoleGet()));
  return 0;
}

int Resource(const Args &args) {
  if (args.size() >= 2 && args[0] == "locate" && args.size() <= 3)
    return Answer(HACrmIsResourceRunningAt(args.size() == 3 ? args[2].c_str() : nullptr, args[1].c_str()));
  if (args.size() == 2 && args[0] == "configured") return Answer(HACrmIsResourceConfigured(args[1].c_str()));
  return UsageError("resource");
}

int Ip(const Args &args) {
  if (args.size() != 1) return UsageError("ip");
  const std::string &op = args[0];
  if (op == "manage") return HACrmManageIP() == 0 ? 0 : 1;
  if (op == "unmanage") return HACrmUnmanageIP() == 0 ? 0 : 1;
  if (op == "is-unmanaged") return Answer(HACrmIsIPUnmanaged());
  if (op == "restart") {
    if (HACrmRestartIP() == 0) return 0;
    std::fprintf(stderr, "kovahactl: the service address could not be restarted\n");
    return 1;
  }
  return UsageError("ip");
}

const VerbRegistration kStatus({"status", "status",
                                "Prints the pair's status (cluster=), each node's configured name and "
                                "status (host0=, host1=, local=, remote=) and this node's role (role=).",
                                Status});
const VerbRegistration kResource({"resource", "resource locate R [HOST] | resource configured R",
                                  "Prints 1 (exit 0) when resource R runs on HOST (any node without HOST), "
                                  "or is configured; else prints 0 (exit 1).",
                                  Resource});
const VerbRegistration kIp({"ip", "ip manage | ip unmanage | ip restart | ip is-unmanaged",
                            "Gives the service-IP resource to the resource manager or takes it away, "
                            "restarts the address through its agent, or prints 1 when it is unmanaged.",
                            Ip});

}  // namespace
}  // namespace kovahactl
