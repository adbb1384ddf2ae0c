// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the configuration record, host identity, interface settings, device identity
// and network information: conf-dump, conf-reset, conf-clean-remote, if, heartbeat-if,
// main-if, ha-hostname, original-hostname, mac, sn, model, netinfo, ip-conflict.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "conf/conf_types.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// The cluster's shared key is not shown: a dump ends up in terminals, tickets and logs.
std::string ShownValue(const kovaha::ConfTypeInfo &f, const HA_CONF_STRUCT &conf, unsigned int slot, bool showSecret) {
  const char *field = reinterpret_cast<const char *>(&conf) + f.offset + slot * f.width;
  std::string value(field, strnlen(field, f.width));
  if (&f == &kovaha::kConfTypes[HA_CONF_COROSYNC_KEY] && !value.empty() && !showSecret) return "<hidden>";
  return value;
}

int ConfDump(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  HA_CONF_STRUCT conf;
  std::memset(&conf, 0, sizeof conf);
  if (HAConfStructGet(&conf) != 0) return Failed(inv, "cannot read ha.conf");
  // The stored types in their order, under their ha.conf keys (slot N of an indexed type as
  // its key with N), so the dump reads like the file.
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  kovaha::ConfForEachStoredValue([&](HA_CONF_TYPE type, unsigned int idx, const kovaha::ConfTypeInfo &f) {
    char key[kovaha::kConfKeySize] = {0};
    kovaha::ConfKeyFormat(type, idx, key, sizeof key);
    result[key] = ShownValue(f, conf, idx, inv.Has("show-secret"));
    return true;
  });
  return Print(inv, result);
}

int ConfReset(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (KOVAHAResetConf() != 0) return Failed(inv, "cannot reset ha.conf");
  return kExitOk;
}

int ConfCleanRemote(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (KOVAHACleanConfRemote() != 0) return Failed(inv, "cannot clean the other node out of ha.conf");
  return kExitOk;
}

// The addresses of the configuration are dotted IPv4 addresses.
bool IsIPv4Address(const std::string &text) {
  in_addr address;
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Prints one value that a call put into a buffer, or says what could not be read.
template <typename Size>
int PrintValue(const Invocation &inv, const char *key, int (*fn)(char *, Size), const char *what) {
  char buf[1024] = {0};
  if (fn(buf, sizeof buf) != 0) return Failed(inv, "cannot read %s", what);
  return Print(inv, {{key, buf}});
}

int HeartbeatIf(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return PrintValue(inv, "heartbeat_if", KOVAHAGetHeartbeatIF, "the heartbeat interface");
}

int MainIf(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return PrintValue(inv, "main_if", KOVAHAGetIFMain, "the main interface (is HA enabled?)");
}

int Model(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return PrintValue(inv, "model", KOVAHAGetModel, "the model");
}

int HaHostname(const Invocation &inv) {
  const auto &args = inv.args;
  if (args.size() == 1 && args[0] == "get")
    return PrintValue(inv, "ha_hostname", KOVAHAGetHAHostname, "the cluster's host name");
  if (args.size() == 2 && args[0] == "set") {
    if (KOVAHASetHAHostname(args[1].c_str()) != 0) return Failed(inv, "cannot store the cluster's host name");
    return kExitOk;
  }
  return UsageError(inv);
}

int OriginalHostname(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const bool remote = inv.Has("remote");
  char buf[64] = {0};
  if (KOVAHAGetOriginalHostname(buf, sizeof buf, remote ? 0 : 1) != 0)
    return Failed(inv, "cannot read the %s node's host name", remote ? "other" : "own");
  return Print(inv, {{"hostname", buf}});
}

int If(const Invocation &inv) {
  const auto &args = inv.args;
  if (args.size() == 2 && args[0] == "get") {
    char ip[64] = {0}, netmask[64] = {0};
    int enabled = 0;
    if (KOVAHAGetIFConfInfo(args[1].c_str(), ip, sizeof ip, netmask, sizeof netmask, &enabled) != 0)
      return Failed(inv, "cannot read the settings of %s", args[1].c_str());
    return Print(inv, {{"ip", ip}, {"netmask", netmask}, {"enabled", enabled == 1}});
  }
  if (args.size() == 5 && args[0] == "set") {
    long enabled;
    if (!ParseInt(args[4], &enabled, 0, 1)) return UsageError(inv, "ENABLED must be 1 or 0, not %s", args[4].c_str());
    for (const std::string &address : {args[2], args[3]})
      if (!IsIPv4Address(address)) return UsageError(inv, "%s is not an IPv4 address", address.c_str());
    if (KOVAHASetIFConfInfo(args[1].c_str(), args[2].c_str(), args[3].c_str(), static_cast<int>(enabled)) != 0)
      return Failed(inv, "cannot apply the settings of %s", args[1].c_str());
    return kExitOk;
  }
  if ((args.size() == 1 || args.size() == 2) && args[0] == "alias") {
    const char *ifname = args.size() == 2 ? args[1].c_str() : "";
    char ip[16] = {0}, netmask[16] = {0};
    if (KOVAHAGetRelatedIFInfo(ifname, ip, sizeof ip, netmask, sizeof netmask) != 0)
      return Failed(inv, "no live HA alias address on %s", ifname[0] != '\0' ? ifname : "the main interface");
    return Print(inv, {{"ip", ip}, {"netmask", netmask}});
  }
  return UsageError(inv);
}

int Mac(const Invocation &inv) {
  long number;
  if (inv.args.size() != 1) return UsageError(inv);
  if (!ParseInt(inv.args[0], &number, 0, INT32_MAX))
    return UsageError(inv, "N must be a number from 0 to %d, not %s", INT32_MAX, inv.args[0].c_str());
  char buf[64] = {0};
  if (KOVAHAGetMac(static_cast<unsigned int>(number), buf, sizeof buf) != 0)
    return Failed(inv, "no MAC address for interface number %ld", number);
  return Print(inv, {{"mac", buf}});
}

int Sn(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const bool custom = inv.Has("custom");
  char buf[64] = {0};
  if (KOVAHAGetSN(custom ? 1 : 0, buf, sizeof buf) != 0)
    return Failed(inv, "cannot read the %sserial number", custom ? "custom " : "");
  return Print(inv, {{"sn", buf}});
}

int Netinfo(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  const int n = KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
  if (n < 0) return Failed(inv, "cannot list the HA interfaces");
  nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
  for (int i = 0; i < n; ++i)
    interfaces.push_back({{"ifname", records[i].ifname}, {"ip", records[i].ip}, {"netmask", records[i].netmask}});
  return Print(inv, {{"interfaces", interfaces}});
}

int IpConflict(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  if (!IsIPv4Address(inv.args[0])) return UsageError(inv, "%s is not an IPv4 address", inv.args[0].c_str());
  return Answer(inv, "conflict", KOVAHAIsHAIPConflict(inv.args[0].c_str()));
}

const VerbRegistration kConfDump({"conf-dump", "conf-dump",
                                  "Prints the whole configuration record; the corosync key is not shown without "
                                  "--show-secret.",
                                  {{"show-secret", 0, nullptr, "shows the corosync key instead of <hidden>"}},
                                  "every ha.conf key in the record's order (slot N of an indexed key as KEYN: "
                                  "ha_if0 ... ha_if11), each a text.",
                                  nullptr, "", kNoKinds, ConfDump});
const VerbRegistration kConfReset({"conf-reset", "conf-reset",
                                   "Replaces ha.conf by its defaults file, or empties every value when there is none.",
                                   {}, nullptr, nullptr, "", kNoKinds, ConfReset, Effect::kErases,
                                   "every value of ha.conf (the defaults file's, or none, replace them)"});
const VerbRegistration kConfCleanRemote({"conf-clean-remote", "conf-clean-remote",
                                         "Forgets the other node: is_hybrid=false, its host name, address and MACs "
                                         "emptied.",
                                         {}, nullptr, nullptr, "", kNoKinds, ConfCleanRemote, Effect::kErases,
                                         "the other node's host name, address and MAC addresses in ha.conf"});
const VerbRegistration kIf({"if", "if get IFNAME | if set IFNAME IP NETMASK ENABLED | if alias [IFNAME]",
                            "Reads or stores an interface's HA settings (set restarts the service address; "
                            "ENABLED 1 enables); alias gives the live address of IFNAME:HA (default: the main "
                            "interface).",
                            {}, "get: ip, netmask, enabled (true or false); alias: ip, netmask.", nullptr,
                            "get set alias", kNoKinds, If, Effect::kChanges});
const VerbRegistration kHeartbeatIf({"heartbeat-if", "heartbeat-if", "Prints the heartbeat interface.", {},
                                     "heartbeat_if.", nullptr, "", kNoKinds, HeartbeatIf});
const VerbRegistration kMainIf({"main-if", "main-if", "Prints the cluster's main interface (HA enabled only).", {},
                                "main_if.", nullptr, "", kNoKinds, MainIf});
const VerbRegistration kHaHostname({"ha-hostname", "ha-hostname get | ha-hostname set NAME",
                                    "Reads or stores the cluster's common host name.", {}, "get: ha_hostname.",
                                    nullptr, "get set", kNoKinds, HaHostname, Effect::kChanges});
const VerbRegistration kOriginalHostname({"original-hostname", "original-hostname [--remote]",
                                          "Prints this node's (or the other node's) host name as the cluster knows "
                                          "it; without HA the system host name.",
                                          {{"remote", 0, nullptr, "the other node's name"}}, "hostname.", nullptr,
                                          "", kNoKinds, OriginalHostname});
const VerbRegistration kMac({"mac", "mac N",
                             "Prints the MAC address of interface number N: recorded, else that of ovs_ethN.", {},
                             "mac.", nullptr, "", kNoKinds, Mac});
const VerbRegistration kSn({"sn", "sn [--custom]", "Prints the cluster's (custom) serial number.",
                            {{"custom", 0, nullptr, "the custom serial number"}}, "sn.", nullptr, "", kNoKinds, Sn});
const VerbRegistration kModel({"model", "model", "Prints the cluster's model name.", {}, "model.", nullptr, "",
                               kNoKinds, Model});
const VerbRegistration kNetinfo({"netinfo", "netinfo",
                                 "Lists the enabled HA interfaces and bonds with their configured address and netmask.",
                                 {}, "interfaces: a list, each with ifname, ip, netmask.", nullptr, "", kNoKinds,
                                 Netinfo});
const VerbRegistration kIpConflict({"ip-conflict", "ip-conflict ADDR",
                                    "Tells whether ADDR is a recorded HA address of either node.", {},
                                    "conflict (true or false; exit 0 or 1).", nullptr, "", kNoKinds, IpConflict});

}  // namespace
}  // namespace kovahactl
