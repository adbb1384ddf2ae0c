// Verbs over the configuration record, host identity, interface settings, device identity
// and network information: conf-dump, conf-reset, conf-clean-remote, if, heartbeat-if,
// main-if, ha-hostname, original-hostname, mac, sn, model, netinfo, ip-conflict.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "conf/conf_types.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// The cluster's shared key is not shown: a dump ends up in terminals, tickets and logs.
std::string ShownValue(const kovaha::ConfTypeInfo &f, const HA_CONF_STRUCT &conf, unsigned int slot) {
  const char *field = reinterpret_cast<const char *>(&conf) + f.offset + slot * f.width;
  std::string value(field, strnlen(field, f.width));
  if (&f == &kovaha::kConfTypes[HA_CONF_COROSYNC_KEY] && !value.empty()) return "<hidden>";
  return value;
}

int ConfDump(const Args &in) {
  Args args = in;
  const bool json = TakeFlag(&args, "--json");
  if (!args.empty()) return UsageError("conf-dump");
  HA_CONF_STRUCT conf;
  std::memset(&conf, 0, sizeof conf);
  if (HAConfStructGet(&conf) != 0) {
    std::fprintf(stderr, "kovahactl: cannot read ha.conf\n");
    return 1;
  }
  if (json) std::printf("{");
  const char *sep = "";
  // The stored types in their order; an indexed type's slot N is named as its key with N.
  for (int t = 0; t < kovaha::kConfStoredTypes; ++t) {
    const kovaha::ConfTypeInfo &f = kovaha::kConfTypes[t];
    if (json) {
      std::printf("%s\n  %s: ", sep, JsonString(f.name).c_str());
      if (f.slots == 1) {
        std::printf("%s", JsonString(ShownValue(f, conf, 0)).c_str());
      } else {
        std::printf("[");
        for (unsigned int i = 0; i < f.slots; ++i) std::printf("%s%s", i ? ", " : "", JsonString(ShownValue(f, conf, i)).c_str());
        std::printf("]");
      }
      sep = ",";
    } else if (f.slots == 1) {
      std::printf("%s=%s\n", f.name, ShownValue(f, conf, 0).c_str());
    } else {
      for (unsigned int i = 0; i < f.slots; ++i) std::printf("%s%u=%s\n", f.name, i, ShownValue(f, conf, i).c_str());
    }
  }
  if (json) std::printf("\n}\n");
  return 0;
}

// A verb without arguments that calls fn and reports a failure as "cannot <what>".
int Simple(const char *verb, const Args &args, int (*fn)(), const char *what) {
  if (!args.empty()) return UsageError(verb);
  if (fn() != 0) {
    std::fprintf(stderr, "kovahactl: cannot %s\n", what);
    return 1;
  }
  return 0;
}

int ConfReset(const Args &args) { return Simple("conf-reset", args, KOVAHAResetConf, "reset ha.conf"); }

int ConfCleanRemote(const Args &args) {
  return Simple("conf-clean-remote", args, KOVAHACleanConfRemote, "clean the other node out of ha.conf");
}

// Prints one value that a call put into a buffer, or says what could not be read.
template <typename Size>
int PrintValue(const char *verb, const Args &args, int (*fn)(char *, Size), const char *what) {
  if (!args.empty()) return UsageError(verb);
  char buf[1024] = {0};
  if (fn(buf, sizeof buf) != 0) {
    std::fprintf(stderr, "kovahactl: cannot read %s\n", what);
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

int HeartbeatIf(const Args &args) {
  return PrintValue("heartbeat-if", args, KOVAHAGetHeartbeatIF, "the heartbeat interface");
}

int MainIf(const Args &args) {
  return PrintValue("main-if", args, KOVAHAGetIFMain, "the main interface (is HA enabled?)");
}

int Model(const Args &args) { return PrintValue("model", args, KOVAHAGetModel, "the model"); }

int HaHostname(const Args &args) {
  if (args.size() == 1 && args[0] == "get")
    return PrintValue("ha-hostname", Args{}, KOVAHAGetHAHostname, "the cluster's host name");
  if (args.size() == 2 && args[0] == "set") {
    if (KOVAHASetHAHostname(args[1].c_str()) != 0) {
      std::fprintf(stderr, "kovahactl: cannot store the cluster's host name\n");
      return 1;
    }
    return 0;
  }
  return UsageError("ha-hostname");
}

int OriginalHostname(const Args &in) {
  Args args = in;
  const bool remote = TakeFlag(&args, "--remote");
  if (!args.empty()) return UsageError("original-hostname");
  char buf[64] = {0};
  if (KOVAHAGetOriginalHostname(buf, sizeof buf, remote ? 0 : 1) != 0) {
    std::fprintf(stderr, "kovahactl: cannot read the %s node's host name\n", remote ? "other" : "own");
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

int If(const Args &args) {
  if (args.size() == 2 && args[0] == "get") {
    char ip[64] = {0}, netmask[64] = {0};
    int enabled = 0;
    if (KOVAHAGetIFConfInfo(args[1].c_str(), ip, sizeof ip, netmask, sizeof netmask, &enabled) != 0) {
      std::fprintf(stderr, "kovahactl: cannot read the settings of %s\n", args[1].c_str());
      return 1;
    }
    std::printf("ip=%s\nnetmask=%s\nenabled=%d\n", ip, netmask, enabled);
    return 0;
  }
  long enabled;
  if (args.size() == 5 && args[0] == "set" && ParseInt(args[4], &enabled)) {
    if (KOVAHASetIFConfInfo(args[1].c_str(), args[2].c_str(), args[3].c_str(), static_cast<int>(enabled)) != 0) {
      std::fprintf(stderr, "kovahactl: cannot apply the settings of %s\n", args[1].c_str());
      return 1;
    }
    return 0;
  }
  if ((args.size() == 1 || args.size() == 2) && args[0] == "alias") {
    const char *ifname = args.size() == 2 ? args[1].c_str() : "";
    char ip[16] = {0}, netmask[16] = {0};
    if (KOVAHAGetRelatedIFInfo(ifname, ip, sizeof ip, netmask, sizeof netmask) != 0) {
      std::fprintf(stderr, "kovahactl: no live HA alias address on %s\n", ifname[0] != '\0' ? ifname : "the main interface");
      return 1;
    }
    std::printf("ip=%s\nnetmask=%s\n", ip, netmask);
    return 0;
  }
  return UsageError("if");
}

int Mac(const Args &args) {
  long number;
  if (args.size() != 1 || !ParseInt(args[0], &number) || number < 0) return UsageError("mac");
  char buf[64] = {0};
  if (KOVAHAGetMac(static_cast<unsigned int>(number), buf, sizeof buf) != 0) {
    std::fprintf(stderr, "kovahactl: no MAC address for interface number %ld\n", number);
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

int Sn(const Args &in) {
  Args args = in;
  const bool custom = TakeFlag(&args, "--custom");
  if (!args.empty()) return UsageError("sn");
  char buf[64] = {0};
  if (KOVAHAGetSN(custom ? 1 : 0, buf, sizeof buf) != 0) {
    std::fprintf(stderr, "kovahactl: cannot read the %sserial number\n", custom ? "custom " : "");
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

int Netinfo(const Args &args) {
  if (!args.empty()) return UsageError("netinfo");
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  const int n = KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
  if (n < 0) {
    std::fprintf(stderr, "kovahactl: cannot list the HA interfaces\n");
    return 1;
  }
  for (int i = 0; i < n; ++i)
    std::printf("ifname=%s ip=%s netmask=%s\n", records[i].ifname, records[i].ip, records[i].netmask);
  return 0;
}

int IpConflict(const Args &args) {
  if (args.size() != 1) return UsageError("ip-conflict");
  return Answer(KOVAHAIsHAIPConflict(args[0].c_str()));
}

const VerbRegistration kConfDump({"conf-dump", "conf-dump [--json]",
                                  "Prints the whole configuration record, one key=value a line (slot N of an "
                                  "indexed key as KEYN), or as JSON; the corosync key is not shown.",
                                  ConfDump});
const VerbRegistration kConfReset({"conf-reset", "conf-reset",
                                   "Replaces ha.conf by its defaults file, or empties every value when there is none.",
                                   ConfReset});
const VerbRegistration kConfCleanRemote({"conf-clean-remote", "conf-clean-remote",
                                         "Forgets the other node: is_hybrid=false, its host name, address and MACs "
                                         "emptied.",
                                         ConfCleanRemote});
const VerbRegistration kIf({"if", "if get IFNAME | if set IFNAME IP NETMASK ENABLED | if alias [IFNAME]",
                            "Reads or stores an interface's HA settings (set restarts the service address; "
                            "ENABLED 1 enables); alias prints the live address of IFNAME:HA (default: the main "
                            "interface).",
                            If});
const VerbRegistration kHeartbeatIf({"heartbeat-if", "heartbeat-if", "Prints the heartbeat interface.",
                                     HeartbeatIf});
const VerbRegistration kMainIf({"main-if", "main-if", "Prints the cluster's main interface (HA enabled only).",
                                MainIf});
const VerbRegistration kHaHostname({"ha-hostname", "ha-hostname get | ha-hostname set NAME",
                                    "Reads or stores the cluster's common host name.", HaHostname});
const VerbRegistration kOriginalHostname({"original-hostname", "original-hostname [--remote]",
                                          "Prints this node's (or the other node's) host name as the cluster knows "
                                          "it; without HA the system host name.",
                                          OriginalHostname});
const VerbRegistration kMac({"mac", "mac N",
                             "Prints the MAC address of interface number N: recorded, else that of ovs_ethN.", Mac});
const VerbRegistration kSn({"sn", "sn [--custom]", "Prints the cluster's (custom) serial number.", Sn});
const VerbRegistration kModel({"model", "model", "Prints the cluster's model name.", Model});
const VerbRegistration kNetinfo({"netinfo", "netinfo",
                                 "Lists the enabled HA interfaces and bonds with their configured address and netmask.",
                                 Netinfo});
const VerbRegistration kIpConflict({"ip-conflict", "ip-conflict ADDR",
                                    "Prints 1 and exits 0 when ADDR is a recorded HA address of either node, else "
                                    "prints 0 and exits 1.",
                                    IpConflict});

}  // namespace
}  // namespace kovahactl
