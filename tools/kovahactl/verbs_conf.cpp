// Verbs over the call frame and typed configuration: conf get|set, is-running, hostname,
// direction.
#include <cstdio>
#include <cstring>

#include "conf/conf_types.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// A configuration type by the name a script gives: a number, the key of a stored type or
// a local_/remote_ name.
bool ParseType(const std::string &text, HA_CONF_TYPE *type) {
  long number;
  if (ParseInt(text, &number)) {
    *type = static_cast<HA_CONF_TYPE>(number);
    return true;
  }
  for (int i = 0; i < HA_CONF_INVALID; ++i) {
    if (text == kovaha::kConfTypes[i].name) {
      *type = static_cast<HA_CONF_TYPE>(i);
      return true;
    }
  }
  std::fprintf(stderr, "kovahactl: unknown configuration type: %s\n", text.c_str());
  return false;
}

int Conf(const Args &args) {
  if (args.empty()) return UsageError("conf");
  const std::string &op = args[0];
  HA_CONF_TYPE type;
  long idx = 0;
  if (op == "get" && (args.size() == 2 || args.size() == 3)) {
    if (!ParseType(args[1], &type)) return 1;
    if (args.size() == 3 && !ParseInt(args[2], &idx)) return UsageError("conf");
    char value[1024] = {0};
    if (KOVAHAGetConf(type, static_cast<int>(idx), value, sizeof value) != 0) {
      std::fprintf(stderr, "kovahactl: cannot read %s\n", args[1].c_str());
      return 1;
    }
    std::printf("%s\n", value);
    return 0;
  }
  if (op == "set" && (args.size() == 3 || args.size() == 4)) {
    if (!ParseType(args[1], &type)) return 1;
    if (args.size() == 4 && !ParseInt(args[2], &idx)) return UsageError("conf");
    if (KOVAHASetConf(type, static_cast<int>(idx), args.back().c_str()) != 0) {
      std::fprintf(stderr, "kovahactl: cannot write %s\n", args[1].c_str());
      return 1;
    }
    return 0;
  }
  return UsageError("conf");
}

int IsRunning(const Args &args) {
  if (!args.empty()) return UsageError("is-running");
  return Answer(KOVAHAIsRunning());
}

int Hostname(const Args &args) {
  if (!args.empty()) return UsageError("hostname");
  char name[64] = {0};
  if (GetLocalHostname(name) != 1) {
    std::fprintf(stderr, "kovahactl: cannot read this node's host name\n");
    return 1;
  }
  std::printf("%s\n", name);
  return 0;
}

int Direction(const Args &args) {
  if (!args.empty()) return UsageError("direction");
  int direction = KOVAHAGetHostDirection();
  if (direction < 0) {
    std::fprintf(stderr, "kovahactl: cannot tell whether this node is host0\n");
    return 1;
  }
  std::printf("%d\n", direction);
  return 0;
}

const VerbRegistration kConf({"conf", "conf get TYPE|KEY [IDX] | conf set TYPE|KEY [IDX] VALUE",
                              "Read or write one ha.conf value by type number, key (host0, ha_if ...) "
                              "or per-node name (local_host, remote_ip ...); prints the value.",
                              Conf});
const VerbRegistration kIsRunning({"is-running", "is-running",
                                   "Prints 1 and exits 0 when HA is enabled, else prints 0 and exits 1.",
                                   IsRunning});
const VerbRegistration kHostname({"hostname", "hostname", "Prints this node's own host name.", Hostname});
const VerbRegistration kDirection({"direction", "direction",
                                   "Prints 0 when this node is host0, 1 when it is not.", Direction});

}  // namespace
}  // namespace kovahactl
