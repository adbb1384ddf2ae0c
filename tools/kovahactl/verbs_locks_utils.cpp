// Verbs over the operation locks and the process and interface-name utilities: lock,
// iface, exe, run-by-schedtask, first-line.
#include <unistd.h>

#include <cstdio>

#include "kovaha_frame.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// Lock kinds by the name a script gives, in type order.
const char *const kLockNames[HA_FILE_LOCK_COUNT] = {
    "space",         "infoset",    "upgrade",       "log_send",  "space_check_task",
    "load_overview", "load_space", "crm_operation", "disk_info", "hb_operation",
};

bool ParseLockType(const std::string &text, HA_FILE_LOCK_TYPE *type) {
  long number;
  if (ParseInt(text, &number)) {
    *type = static_cast<HA_FILE_LOCK_TYPE>(number);
    return true;
  }
  for (int i = 0; i < HA_FILE_LOCK_COUNT; ++i) {
    if (text == kLockNames[i]) {
      *type = static_cast<HA_FILE_LOCK_TYPE>(i);
      return true;
    }
  }
  std::fprintf(stderr, "kovahactl: unknown lock type: %s\n", text.c_str());
  return false;
}

// Takes the value of an option "--name VALUE" out of args; false when it is malformed.
bool TakeNumberOption(Args *args, const char *name, long *value) {
  for (auto it = args->begin(); it != args->end(); ++it) {
    if (*it != name) continue;
    if (it + 1 == args->end() || !ParseInt(*(it + 1), value) || *value < 0) return false;
    args->erase(it, it + 2);
    return true;
  }
  return true;
}

int Lock(const Args &argsIn) {
  Args args = argsIn;
  long hold = 0;
  long retries = 10;
  if (!TakeNumberOption(&args, "--hold", &hold) || !TakeNumberOption(&args, "--retries", &retries) ||
      args.size() != 1)
    return UsageError("lock");
  HA_FILE_LOCK_TYPE type;
  if (!ParseLockType(args[0], &type)) return 1;
  FILE *lock = nullptr;
  if (HAFileLock(&lock, type, static_cast<unsigned int>(retries)) != 0) {
    std::fprintf(stderr, "kovahactl: lock %s not taken\n", args[0].c_str());
    return 1;
  }
  // A script waits for this line before it relies on the lock being held.
  std::printf("held %s\n", rgshalckList[HAFindLockType(type)].path);
  std::fflush(stdout);
  if (hold > 0) sleep(static_cast<unsigned int>(hold));
  HAFileUnlock(&lock);
  std::printf("released\n");
  return 0;
}

int Iface(const Args &args) {
  if (args.size() != 1) return UsageError("iface");
  std::printf("type=%d\n", static_cast<int>(HAGetInterfaceType(args[0].c_str())));
  HA_IF_NAME_INFO info = {};
  if (HAGetInterfaceTypeAndIndex(args[0].c_str(), info) != 0) {
    std::fprintf(stderr, "kovahactl: no interface number in %s\n", args[0].c_str());
    return 1;
  }
  std::printf("index=%d\n", info.index);
  return 0;
}

int Exe(const Args &args) {
  long pid;
  if (args.size() != 1 || !ParseInt(args[0], &pid)) return UsageError("exe");
  char path[1024] = {0};
  if (HAProcNameGetByPid(static_cast<int>(pid), path, sizeof path - 1) != 0) {
    std::fprintf(stderr, "kovahactl: cannot read the executable of process %ld\n", pid);
    return 1;
  }
  std::printf("%s\n", path);
  return 0;
}

int RunBySchedtask(const Args &args) {
  if (!args.empty()) return UsageError("run-by-schedtask");
  return Answer(KOVAHAIsRunByKovaschedtask());
}

int FirstLine(const Args &args) {
  if (args.size() != 1) return UsageError("first-line");
  char line[1024] = {0};
  if (FileRemoveFirstLine(args[0].c_str(), line, sizeof line) != 0) {
    std::fprintf(stderr, "kovahactl: cannot take the first line out of %s\n", args[0].c_str());
    return 1;
  }
  std::fputs(line, stdout);
  return 0;
}

const VerbRegistration kLock({"lock", "lock TYPE [--hold SECONDS] [--retries N]",
                              "Takes an operation lock (space, infoset, upgrade, log_send, space_check_task, "
                              "load_overview, load_space, crm_operation, disk_info, hb_operation or 0-9), "
                              "waiting up to N seconds (10), prints \"held PATH\", holds it SECONDS, releases it.",
                              Lock});
const VerbRegistration kIface({"iface", "iface NAME",
                               "Prints the kind of an interface name (0 eth, 1 bond, 2 ovs_eth, 3 ovs_bond, "
                               "4 none) and its number.",
                               Iface});
const VerbRegistration kExe({"exe", "exe PID", "Prints the executable path of a process.", Exe});
const VerbRegistration kRunBySchedtask({"run-by-schedtask", "run-by-schedtask",
                                        "Prints 1 and exits 0 when kovahactl's parent is the scheduled-task "
                                        "runner, else prints 0 and exits 1.",
                                        RunBySchedtask});
const VerbRegistration kFirstLine({"first-line", "first-line PATH",
                                   "Takes the first line out of a text file and prints it.", FirstLine});

}  // namespace
}  // namespace kovahactl
