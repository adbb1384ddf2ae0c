// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the call frame and typed configuration: conf, is-running, hostname, direction.
#include <cerrno>
#include <cstring>
#include <string>

#include "base/fixed_paths.h"

#include "facts/conf_types.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// A configuration type by the name a script gives: the key of a stored type, a local_/remote_
// name, or its number.
bool ParseType(const std::string &text, HA_CONF_TYPE *type) {
  long number;
  if (ParseInt(text, &number, 0, HA_CONF_INVALID - 1)) {
    *type = static_cast<HA_CONF_TYPE>(number);
    return true;
  }
  for (int i = 0; i < HA_CONF_INVALID; ++i) {
    if (text == kovaha::kConfTypes[i].name) {
      *type = static_cast<HA_CONF_TYPE>(i);
      return true;
    }
  }
  return false;
}

// The key a value is printed under: its ha.conf key (an indexed type's slot with its number).
std::string ValueKey(HA_CONF_TYPE type, long idx) {
  if (type < 0 || type >= HA_CONF_INVALID) return "value";
  char key[64] = {0};
  kovaha::ConfKeyFormat(type, idx, key, sizeof key);
  return key;
}

// The type and slot that the operands name: TYPE [IDX], followed by VALUE for a write;
// kExitOk, or kExitUsage after saying what is wrong.
int ParseTypeAndIndex(const Invocation &inv, bool withValue, HA_CONF_TYPE *type, long *idx) {
  const auto &args = inv.args;
  if (!ParseType(args[1], type)) return UsageError(inv, "unknown configuration type %s", args[1].c_str());
  *idx = 0;
  const bool indexGiven = args.size() == (withValue ? 4u : 3u);
  if (indexGiven && !ParseInt(args[2], idx)) return UsageError(inv, "IDX must be a number, not %s", args[2].c_str());
  if (indexGiven && !kovaha::ConfTypeIsIndexed(*type))
    return UsageError(inv, "%s takes no index (only the per-interface types do)", args[1].c_str());
  return kExitOk;
}

// The stored key a value lives under: for a virtual type, the one it resolves to on this
// node (host0 or not); "" when that cannot be told.
std::string StoredKey(HA_CONF_TYPE type, long idx) {
  if (type < 0 || type >= HA_CONF_INVALID) return "";
  const kovaha::ConfTypeInfo &info = kovaha::kConfTypes[type];
  if (!info.isVirtual()) return ValueKey(type, idx);
  const int direction = KOVAHAGetHostDirection();
  if (direction < 0) return "";
  return ValueKey(direction == 0 ? info.whenHost0 : info.otherwise, idx);
}

// Why a value could not be read or written: the key and the file, and the system's error
// text when the call left one (errno is cleared before the verb runs).
std::string ConfCause(HA_CONF_TYPE type, long idx) {
  const int cause = errno;
  const std::string key = StoredKey(type, idx);
  std::string text = key.empty() ? std::string("this node's place (host0 or host1) is unknown")
                                 : "key " + key + " of " + kovaha::SysPath(kovaha::kPathHaConf).c_str();
  if (cause != 0) text += std::string(": ") + std::strerror(cause);
  return text;
}

int GetConf(const Invocation &inv) {
  HA_CONF_TYPE type;
  long idx;
  if (const int rc = ParseTypeAndIndex(inv, false, &type, &idx); rc != kExitOk) return rc;
  char value[1024] = {0};
  if (KOVAHAGetConf(type, static_cast<int>(idx), value, sizeof value) != 0)
    return Failed(inv, "cannot read %s (%s)", ValueKey(type, idx).c_str(), ConfCause(type, idx).c_str());
  // The cluster's shared key is not shown unless asked for: output ends up in terminals,
  // tickets and logs.
  const bool secret = type == HA_CONF_COROSYNC_KEY && value[0] != '\0' && !inv.Has("show-secret");
  return Print(inv, {{ValueKey(type, idx), secret ? "<hidden>" : value}});
}

int SetConf(const Invocation &inv) {
  HA_CONF_TYPE type;
  long idx;
  if (const int rc = ParseTypeAndIndex(inv, true, &type, &idx); rc != kExitOk) return rc;
  if (KOVAHASetConf(type, static_cast<int>(idx), inv.args.back().c_str()) != 0)
    return Failed(inv, "cannot write %s (%s)", ValueKey(type, idx).c_str(), ConfCause(type, idx).c_str());
  return kExitOk;
}

int IsRunning(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  return Answer(inv, "ha_enabled", KOVAHAIsRunning());
}

int Hostname(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  char name[64] = {0};
  if (GetLocalHostname(name) != 1) return Failed(inv, "cannot read this node's host name");
  return Print(inv, {{"hostname", name}});
}

int Direction(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  const int direction = KOVAHAGetHostDirection();
  if (direction < 0) return Failed(inv, "cannot tell whether this node is host0");
  return Print(inv, {{"direction", direction}});
}

const VerbRegistration kConf(
    {.name = "conf",
     .help = "Reads or writes one ha.conf value by type: a key (host0, ha_if ...), a per-node "
             "name (local_host, remote_ip ...) or a type number (0 to 43); IDX (default 0) picks "
             "the slot of an indexed key. The corosync key reads as <hidden> without "
             "--show-secret.",
     .options = {{.name = "show-secret", .help = "shows the corosync key instead of <hidden>"}},
     .subcommands = {{.word = "get", .operands = "TYPE [IDX]", .run = GetConf},
                     {.word = "set", .operands = "TYPE [IDX] VALUE", .run = SetConf}},
     .output = "get: KEY=VALUE, the value under its ha.conf key (an indexed key with the slot "
               "number appended: ha_if1).",
     .kinds = kTakesConfType,
     .effect = Effect::kChanges});
const VerbRegistration kIsRunning({.name = "is-running",
                                   .synopsis = "is-running",
                                   .help = "Tells whether HA is enabled on this node.",
                                   .output = "ha_enabled (true or false; exit 0 or 1).",
                                   .run = IsRunning});
const VerbRegistration kHostname({.name = "hostname",
                                  .synopsis = "hostname",
                                  .help = "Prints this node's own host name.",
                                  .output = "hostname.",
                                  .run = Hostname});
const VerbRegistration kDirection({.name = "direction",
                                   .synopsis = "direction",
                                   .help = "Tells whether this node is host0 (direction 0) or not (direction 1).",
                                   .output = "direction (0 or 1).",
                                   .run = Direction});

}  // namespace
}  // namespace kovahactl
