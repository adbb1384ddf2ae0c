// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the configuration record, host identity, interface settings, device identity
// and network information: conf-dump, conf-reset, conf-clean-remote, if, heartbeat-if,
// main-if, ha-hostname, original-hostname, mac, sn, model, netinfo, ip-conflict.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "facts/conf_types.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// The cluster's shared key is not shown: a dump ends up in terminals, tickets and logs.
std::string ShownValue(const kovaha::ConfTypeInfo &f, const HA_CONF_STRUCT &conf, unsigned int slot, bool showSecret) {
  // Slots of one type lie back to back, each f.width bytes wide, so the address is the type's
  // offset plus slot times width: with a width of 64, slot 2 starts 128 bytes after slot 0. The
  // arithmetic is in bytes, hence the cast to const char * before adding. The slot must be one
  // that the type has, since nothing here checks it.
  const char *field = reinterpret_cast<const char *>(&conf) + f.offset + slot * f.width;
  // strnlen stops at the slot's width, so a value that fills its slot without a terminating zero
  // is still read whole and does not run on into the next slot.
  std::string value(field, strnlen(field, f.width));
  // The key's row is recognised by its address, so f has to be a reference to the table's own row;
  // a copy would compare unequal and the key would be printed. An empty key is returned as empty
  // instead of <hidden>, which lets a reader tell an unset key from a set one.
  if (&f == &kovaha::kConfTypes[HA_CONF_COROSYNC_KEY] && !value.empty() && !showSecret) return "<hidden>";
  return value;
}

// Reads the whole record once and then builds one object from it, so all the printed values come
// from the same read.
int ConfDump(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  HA_CONF_STRUCT conf;
  // Zeroing first means that a field which the read leaves alone shows as an empty text instead of
  // stack leftovers.
  std::memset(&conf, 0, sizeof conf);
  if (HAConfStructGet(&conf) != 0) return Failed(inv, "cannot read ha.conf");
  // The stored types in their order, under their ha.conf keys (slot N of an indexed type as
  // its key with N), so the dump reads like the file.
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  // inv, conf and result are captured by reference, which is sound because the walk ends before
  // this function returns.
  kovaha::ConfForEachStoredValue([&](HA_CONF_TYPE type, unsigned int idx, const kovaha::ConfTypeInfo &f) {
    char key[kovaha::kConfKeySize] = {0};
    kovaha::ConfKeyFormat(type, idx, key, sizeof key);
    // The same idx picks both the key and the slot, so the text of slot N cannot end up under
    // another slot's key. Assigning through operator[] adds a new key at the end, and ordered_json
    // keeps that order when it prints.
    result[key] = ShownValue(f, conf, idx, inv.Has("show-secret"));
    return true;
  });
  return Print(inv, result);
}

// Arguments are refused before the call, so a stray word on the command line ends in a usage error
// with ha.conf untouched.
int ConfReset(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (KOVAHAResetConf() != 0) return Failed(inv, "cannot reset ha.conf");
  return kExitOk;
}

// As with conf-reset, the argument check has to stay ahead of the call, because what is emptied is
// not kept here for a way back.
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
  // Size is deduced from fn, so getters whose length parameters have different integer types share
  // this one function. The buffer starts zeroed and fn is told its full size.
  char buf[1024] = {0};
  if (fn(buf, sizeof buf) != 0) return Failed(inv, "cannot read %s", what);
  return Print(inv, {{key, buf}});
}

// Passes the getter itself, not its result: PrintValue owns the buffer, makes the call and words
// the failure.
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

// There is no argument check here because get is declared without operands in kHaHostname.
int GetHaHostname(const Invocation &inv) {
  return PrintValue(inv, "ha_hostname", KOVAHAGetHAHostname, "the cluster's host name");
}

int SetHaHostname(const Invocation &inv) {
  // args[0] is the subcommand word, so NAME is args[1]. The index is not checked here: it relies
  // on set being declared with one operand, and that declaration has to change together with this
  // line.
  if (KOVAHASetHAHostname(inv.args[1].c_str()) != 0) return Failed(inv, "cannot store the cluster's host name");
  return kExitOk;
}

int OriginalHostname(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const bool remote = inv.Has("remote");
  char buf[64] = {0};
  // The last argument is 1 for this node and 0 for the other one, the reverse of the remote flag,
  // so the two values must not be swapped to match it.
  if (KOVAHAGetOriginalHostname(buf, sizeof buf, remote ? 0 : 1) != 0)
    return Failed(inv, "cannot read the %s node's host name", remote ? "other" : "own");
  return Print(inv, {{"hostname", buf}});
}

int GetIf(const Invocation &inv) {
  const auto &args = inv.args;
  char ip[64] = {0}, netmask[64] = {0};
  // Starts at 0 so that the interface reads as disabled unless the call says otherwise; in the
  // output just the value 1 becomes true.
  int enabled = 0;
  if (KOVAHAGetIFConfInfo(args[1].c_str(), ip, sizeof ip, netmask, sizeof netmask, &enabled) != 0)
    return Failed(inv, "cannot read the settings of %s", args[1].c_str());
  return Print(inv, {{"ip", ip}, {"netmask", netmask}, {"enabled", enabled == 1}});
}

int SetIf(const Invocation &inv) {
  const auto &args = inv.args;
  long enabled;
  if (!ParseInt(args[4], &enabled, 0, 1)) return UsageError(inv, "ENABLED must be 1 or 0, not %s", args[4].c_str());
  for (const std::string &address : {args[2], args[3]})
    if (!IsIPv4Address(address)) return UsageError(inv, "%s is not an IPv4 address", address.c_str());
  if (KOVAHASetIFConfInfo(args[1].c_str(), args[2].c_str(), args[3].c_str(), static_cast<int>(enabled)) != 0)
    return Failed(inv, "cannot apply the settings of %s", args[1].c_str());
  return kExitOk;
}

int IfAlias(const Invocation &inv) {
  // IFNAME is optional, so the count includes the subcommand word: 2 means that a name was given,
  // 1 that it was left out. The empty name then stands for the main interface, as the failure
  // message says.
  const char *ifname = inv.args.size() == 2 ? inv.args[1].c_str() : "";
  char ip[16] = {0}, netmask[16] = {0};
  if (KOVAHAGetRelatedIFInfo(ifname, ip, sizeof ip, netmask, sizeof netmask) != 0)
    return Failed(inv, "no live HA alias address on %s", ifname[0] != '\0' ? ifname : "the main interface");
  return Print(inv, {{"ip", ip}, {"netmask", netmask}});
}

int Mac(const Invocation &inv) {
  long number;
  // The count is tested before args[0] is read, which would otherwise be out of range on an empty
  // command line.
  if (inv.args.size() != 1) return UsageError(inv);
  // The upper bound keeps number within what the later cast to unsigned int can hold without loss,
  // and the lower bound keeps a negative number from turning into a huge one.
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
  // The first argument chooses the serial number: 1 for the custom one, 0 for the cluster's. The
  // failure message follows the same flag.
  if (KOVAHAGetSN(custom ? 1 : 0, buf, sizeof buf) != 0)
    return Failed(inv, "cannot read the %sserial number", custom ? "custom " : "");
  return Print(inv, {{"sn", buf}});
}

int Netinfo(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  // The result is a count or, when negative, a failure. The records are not initialised, so just
  // the first n may be read. Zero is no failure: it prints an empty list.
  const int n = KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
  if (n < 0) return Failed(inv, "cannot list the HA interfaces");
  nlohmann::ordered_json interfaces = nlohmann::ordered_json::array();
  // The loop is bounded by n alone and relies on the call keeping n within the HA_NET_INFO_COUNT
  // it was given. Each braced list of name and value pairs becomes one JSON object.
  for (int i = 0; i < n; ++i)
    interfaces.push_back({{"ifname", records[i].ifname}, {"ip", records[i].ip}, {"netmask", records[i].netmask}});
  return Print(inv, {{"interfaces", interfaces}});
}

int IpConflict(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  // A malformed address is a usage error, so a typing mistake cannot be taken for the answer that
  // there is no conflict.
  if (!IsIPv4Address(inv.args[0])) return UsageError(inv, "%s is not an IPv4 address", inv.args[0].c_str());
  // Answer gives the result twice, as the printed value and as the exit status, so a script can
  // test the verb without reading its output.
  return Answer(inv, "conflict", KOVAHAIsHAIPConflict(inv.args[0].c_str()));
}

// Each verb is described by one such object, whose constructor takes the description; no other
// code here names it. The fields are C++20 designated initializers, which must keep the order in
// which the struct declares its members, so a new field cannot be put just anywhere.
const VerbRegistration kConfDump(
    {.name = "conf-dump",
     .synopsis = "conf-dump",
     .help = "Prints the whole configuration record; the corosync key is not shown without "
             "--show-secret.",
     .options = {{.name = "show-secret", .help = "shows the corosync key instead of <hidden>"}},
     .output = "every ha.conf key in the record's order (slot N of an indexed key as KEYN: "
               "ha_if0 ... ha_if11), each a text.",
     .run = ConfDump});
// A verb marked kErases also says in loses what will be gone; keep that text in step with what the
// run function really erases.
const VerbRegistration kConfReset(
    {.name = "conf-reset",
     .synopsis = "conf-reset",
     .help = "Replaces ha.conf by its defaults file, or empties every value when there is none.",
     .effect = Effect::kErases,
     .loses = "every value of ha.conf (the defaults file's, or none, replace them)",
     .run = ConfReset});
const VerbRegistration kConfCleanRemote(
    {.name = "conf-clean-remote",
     .synopsis = "conf-clean-remote",
     .help = "Forgets the other node: is_hybrid=false, its host name, address and MACs "
             "emptied.",
     .effect = Effect::kErases,
     .loses = "the other node's host name, address and MAC addresses in ha.conf",
     .run = ConfCleanRemote});
// A verb with subcommands has a run function for each word and none of its own. The effect is
// declared once for the whole verb, so kChanges covers get and alias too, although they just read.
const VerbRegistration kIf({.name = "if",
                            .help = "Reads or stores an interface's HA settings (set restarts the service address; "
                                    "ENABLED 1 enables); alias gives the live address of IFNAME:HA (default: the main "
                                    "interface).",
                            .subcommands = {{.word = "get", .operands = "IFNAME", .run = GetIf},
                                            {.word = "set", .operands = "IFNAME IP NETMASK ENABLED", .run = SetIf},
                                            {.word = "alias", .operands = "[IFNAME]", .run = IfAlias}},
                            .output = "get: ip, netmask, enabled (true or false); alias: ip, netmask.",
                            .effect = Effect::kChanges});
const VerbRegistration kHeartbeatIf({.name = "heartbeat-if",
                                     .synopsis = "heartbeat-if",
                                     .help = "Prints the heartbeat interface.",
                                     .output = "heartbeat_if.",
                                     .run = HeartbeatIf});
const VerbRegistration kMainIf({.name = "main-if",
                                .synopsis = "main-if",
                                .help = "Prints the cluster's main interface (HA enabled only).",
                                .output = "main_if.",
                                .run = MainIf});
// The operands given here are what SetHaHostname relies on when it reads args[1].
const VerbRegistration kHaHostname({.name = "ha-hostname",
                                    .help = "Reads or stores the cluster's common host name.",
                                    .subcommands = {{.word = "get", .run = GetHaHostname},
                                                    {.word = "set", .operands = "NAME", .run = SetHaHostname}},
                                    .output = "get: ha_hostname.",
                                    .effect = Effect::kChanges});
// The option's name has to match the text that OriginalHostname passes to inv.Has.
const VerbRegistration kOriginalHostname(
    {.name = "original-hostname",
     .synopsis = "original-hostname [--remote]",
     .help = "Prints this node's (or the other node's) host name as the cluster knows "
             "it; without HA the system host name.",
     .options = {{.name = "remote", .help = "the other node's name"}},
     .output = "hostname.",
     .run = OriginalHostname});
const VerbRegistration kMac({.name = "mac",
                             .synopsis = "mac N",
                             .help = "Prints the MAC address of interface number N: recorded, else that of ovs_ethN.",
                             .output = "mac.",
                             .run = Mac});
const VerbRegistration kSn({.name = "sn",
                            .synopsis = "sn [--custom]",
                            .help = "Prints the cluster's (custom) serial number.",
                            .options = {{.name = "custom", .help = "the custom serial number"}},
                            .output = "sn.",
                            .run = Sn});
const VerbRegistration kModel({.name = "model",
                               .synopsis = "model",
                               .help = "Prints the cluster's model name.",
                               .output = "model.",
                               .run = Model});
const VerbRegistration kNetinfo(
    {.name = "netinfo",
     .synopsis = "netinfo",
     .help = "Lists the enabled HA interfaces and bonds with their configured address and netmask.",
     .output = "interfaces: a list, each with ifname, ip, netmask.",
     .run = Netinfo});
// Both exit statuses in the output text are regular answers, so a caller must not treat 1 as an
// error of the tool.
const VerbRegistration kIpConflict({.name = "ip-conflict",
                                    .synopsis = "ip-conflict ADDR",
                                    .help = "Tells whether ADDR is a recorded HA address of either node.",
                                    .output = "conflict (true or false; exit 0 or 1).",
                                    .run = IpConflict});

}  // namespace
}  // namespace kovahactl
