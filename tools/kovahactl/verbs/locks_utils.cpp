// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs over the operation locks and the process and interface-name utilities: lock,
// iface, exe, run-by-schedtask, first-line.
#include <unistd.h>

#include <string>

#include "kovaha_frame.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// Lock kinds by the name a script gives, in type order.
const char *const kLockNames[HA_FILE_LOCK_COUNT] = {
    "space",         "infoset",    "upgrade",       "log_send",  "space_check_task",
    "load_overview", "load_space", "crm_operation", "disk_info", "hb_operation",
};

// The position in kLockNames is the lock type's number, so the table must follow the enum's order:
// "upgrade" is found at index 2 and becomes type 2. The match is exact, case included, and type is
// left unset when false is returned.
bool ParseLockType(const std::string &text, HA_FILE_LOCK_TYPE *type) {
  for (int i = 0; i < HA_FILE_LOCK_COUNT; ++i) {
    if (text == kLockNames[i]) {
      *type = static_cast<HA_FILE_LOCK_TYPE>(i);
      return true;
    }
  }
  return false;
}

// Turns a kind number into its word by position: 0 gives eth and 3 gives ovs_bond. A negative
// number or one past the table gives none, so a failure code can be passed in directly.
const char *InterfaceKindName(int kind) {
  static const char *const kNames[] = {"eth", "bond", "ovs_eth", "ovs_bond", "none"};
  return kind >= 0 && kind < 5 ? kNames[kind] : "none";
}

// Everything the user typed is checked before the lock is taken, so a usage error never leaves a
// lock behind. From the successful HAFileLock on, each path goes through HAFileUnlock.
int Lock(const Invocation &inv) {
  long hold, retries;
  if (!NumberOption(inv, "hold", 0, &hold))
    return UsageError(inv, "--hold takes a number of seconds (0 to %d)", INT32_MAX);
  // Without the option 10 is used. The message on failure gives the same number as seconds, since
  // one retry stands for one second of waiting.
  if (!NumberOption(inv, "retries", 10, &retries))
    return UsageError(inv, "--retries takes a number (0 to %d)", INT32_MAX);
  if (inv.args.size() != 1) return UsageError(inv);
  HA_FILE_LOCK_TYPE type;
  if (!ParseLockType(inv.args[0], &type)) return UsageError(inv, "unknown lock type %s", inv.args[0].c_str());
  FILE *lock = nullptr;
  // On success lock refers to the open lock file and has to stay untouched until HAFileUnlock gets
  // it.
  if (HAFileLock(&lock, type, static_cast<unsigned int>(retries)) != 0)
    return Failed(inv, "lock %s not taken within %ld seconds", inv.args[0].c_str(), retries);
  // A script reading text waits for the "held" line before it relies on the lock being
  // held; under --json the run is one document, with both events, once the lock is released.
  const char *path = rgshalckList[HAFindLockType(type)].path;
  // The result of this Print is not used: returning here would skip the unlock below.
  if (!inv.json) Print(inv, {{"held", path}});
  // With a hold of 0 the lock is released at once. A handled signal ends sleep early, and the lock
  // is then given back before the time is up.
  if (hold > 0) sleep(static_cast<unsigned int>(hold));
  // The release comes before "released" is printed in either format, so whoever reads that word
  // can already take the lock.
  HAFileUnlock(&lock);
  // One call with both events keeps the JSON output a single document; two calls would print two.
  if (inv.json) return Print(inv, {{"held", path}, {"released", path}});
  return Print(inv, {{"released", path}});
}

int Iface(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  const char *name = inv.args[0].c_str();
  HA_IF_NAME_INFO info = {};
  // The call fails when the name has no number in it. The kind is asked for separately in both
  // outcomes, so the failure message can still tell what sort of name it was.
  if (HAGetInterfaceTypeAndIndex(name, info) != 0)
    return Failed(inv, "no interface number in %s (kind %s)", name, InterfaceKindName(HAGetInterfaceType(name)));
  return Print(inv, {{"kind", InterfaceKindName(HAGetInterfaceType(name))}, {"index", info.index}});
}

int Exe(const Invocation &inv) {
  long pid;
  if (inv.args.size() != 1) return UsageError(inv);
  if (!ParseInt(inv.args[0], &pid)) return UsageError(inv, "PID must be a number, not %s", inv.args[0].c_str());
  char path[1024] = {0};
  // The call is given 1023 of the 1024 bytes, so the last one stays zero and path is terminated
  // even if the call fills all it was offered.
  if (HAProcNameGetByPid(static_cast<int>(pid), path, sizeof path - 1) != 0)
    return Failed(inv, "cannot read the executable of process %ld", pid);
  return Print(inv, {{"exe", path}});
}

int RunBySchedtask(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  // The call's result becomes both the printed value and the exit status.
  return Answer(inv, "run_by_schedtask", KOVAHAIsRunByKovaschedtask());
}

int FirstLine(const Invocation &inv) {
  if (inv.args.size() != 1) return UsageError(inv);
  char line[1024] = {0};
  // Reading and removing are one call: by the time the line is printed the file has already
  // changed, and a failure to print does not put the line back.
  if (FileRemoveFirstLine(inv.args[0].c_str(), line, sizeof line) != 0)
    return Failed(inv, "cannot take the first line out of %s", inv.args[0].c_str());
  std::string text = line;
  // Drops one line feed at most: "abc\n" prints as abc and a blank line as an empty text, while a
  // carriage return before the line feed stays. The test for empty must come first, as back() on
  // an empty string is undefined.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return Print(inv, {{"line", text}});
}

// The lock types are written out in the help and in kindWords as well as in kLockNames; a new type
// has to be added to all three.
const VerbRegistration kLock(
    {.name = "lock",
     .synopsis = "lock [--hold=SECONDS] [--retries=N] TYPE",
     .help = "Takes an operation lock (space, infoset, upgrade, log_send, space_check_task, "
             "load_overview, load_space, crm_operation, disk_info, hb_operation), waiting up to "
             "N seconds (10), holds it SECONDS (0) and releases it.",
     .options = {{.name = "hold", .value = "SECONDS", .help = "how long to hold the lock (0)"},
                 {.name = "retries", .letter = 'r', .value = "N", .help = "how many seconds to wait for it (10)"}},
     .output = "held (the lock file, printed as soon as the lock is held), then released; with "
               "--json one document a line.",
     .kindWords = "space infoset upgrade log_send space_check_task load_overview load_space "
                  "crm_operation disk_info hb_operation",
     .effect = Effect::kChanges,
     .run = Lock});
const VerbRegistration kIface({.name = "iface",
                               .synopsis = "iface NAME",
                               .help = "Tells the kind and number of an interface name.",
                               .output = "kind (eth, bond, ovs_eth, ovs_bond), index.",
                               .run = Iface});
const VerbRegistration kExe({.name = "exe",
                             .synopsis = "exe PID",
                             .help = "Prints the executable path of a process.",
                             .output = "exe.",
                             .run = Exe});
const VerbRegistration kRunBySchedtask({.name = "run-by-schedtask",
                                        .synopsis = "run-by-schedtask",
                                        .help = "Tells whether kovahactl's parent is the scheduled-task runner.",
                                        .output = "run_by_schedtask (true or false; exit 0 or 1).",
                                        .run = RunBySchedtask});
// Marked kErases although the line is printed, because afterwards that output is the sole copy
// this verb leaves.
const VerbRegistration kFirstLine({.name = "first-line",
                                   .synopsis = "first-line PATH",
                                   .help = "Takes the first line out of a text file and prints it.",
                                   .output = "line (without its line feed).",
                                   .effect = Effect::kErases,
                                   .loses = "the first line of the file (printed, then gone from it)",
                                   .run = FirstLine});

}  // namespace
}  // namespace kovahactl
