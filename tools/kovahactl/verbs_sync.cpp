// Verbs over the config-sync daemon client: sync status|events|abandoned|check.
#include <cstdio>
#include <string>
#include <vector>

#include "kovaha_sync.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// Covers the library's named codes and -1. The default keeps the result from ever being null, so
// Finish can print it as it is.
const char *ResultText(int rc) {
  switch (rc) {
    case -1: return "out of memory while storing the reply";
    case SYNC_ERR_NOT_RUNNING: return "the sync daemon is not running";
    case SYNC_ERR_BUSY: return "another client is talking to the sync daemon";
    case SYNC_ERR_DATA_PIPE: return "cannot open the data pipe";
    case SYNC_ERR_CMD_PIPE: return "cannot write to the command pipe (missing, or the daemon does not read it)";
    case SYNC_ERR_WAIT: return "waiting for the reply failed";
    case SYNC_ERR_TIMEOUT: return "no reply within 2 seconds";
    case SYNC_ERR_STALLED: return "a reply line stalled";
    case SYNC_ERR_EOF: return "the reply ended early";
    case SYNC_ERR_LOCK_OPEN: return "cannot open the client lock file";
    case SYNC_ERR_LOCK_REFUSED: return "the client lock was refused";
    default: return "unknown result";
  }
}

// What arrived is printed also when the reply broke off; the failure goes to stderr.
int Finish(int rc) {
  if (rc == 0) return 0;
  std::fprintf(stderr, "kovahactl: sync: %s (%d)\n", ResultText(rc), rc);
  return 1;
}

void PrintStatus(const LsyncdStatus &status, bool json) {
  if (!json) {
    for (const auto &item : status.states) std::printf("%s=%s\n", item.first.c_str(), item.second ? "true" : "false");
    for (const std::string &desc : status.errorDescs) std::printf("error desc=%s\n", desc.c_str());
    return;
  }
  std::string out = "{\"states\":{";
  const char *sep = "";
  for (const auto &item : status.states) {
    out += sep + JsonString(item.first) + ":" + (item.second ? "true" : "false");
    sep = ",";
  }
  out += "},\"errorDescs\":[";
  sep = "";
  for (const std::string &desc : status.errorDescs) {
    out += sep + JsonString(desc);
    sep = ",";
  }
  std::printf("%s]}\n", out.c_str());
}

void PrintEvents(const std::vector<LsyncdEvent> &events, bool json) {
  if (!json) {
    for (const LsyncdEvent &e : events) std::printf("%s:%s\n", e.key.c_str(), e.value.c_str());
    return;
  }
  std::string out = "[";
  const char *sep = "";
  for (const LsyncdEvent &e : events) {
    out += sep + std::string("{\"key\":") + JsonString(e.key) + ",\"value\":" + JsonString(e.value) + "}";
    sep = ",";
  }
  std::printf("%s]\n", out.c_str());
}

int Sync(const Args &given) {
  Args args = given;
  bool json = TakeFlag(&args, "--json");
  if (args.size() != 1) return UsageError("sync");
  const std::string &op = args[0];
  if (op == "status") {
    LsyncdStatus status;
    int rc = HASystemSyncGetStatus(status);
    if (rc == 0 || !status.states.empty() || !status.errorDescs.empty()) PrintStatus(status, json);
    return Finish(rc);
  }
  if (op == "events" || op == "abandoned") {
    std::vector<LsyncdEvent> events;
    int rc = op == "events" ? HASystemSyncGetEvents(events) : HASystemSyncGetAbondonedEvents(events);
    if (rc == 0 || !events.empty()) PrintEvents(events, json);
    return Finish(rc);
  }
  if (op == "check" && !json) return Finish(HASystemSyncCheckConsistency());
  return UsageError("sync");
}

const VerbRegistration kSync({"sync", "sync status|events|abandoned [--json] | sync check",
                              "Asks the config-sync daemon for its status (item=true|false lines, then "
                              "\"error desc=TEXT\" lines), its events or abandoned events (KEY:VALUE lines), "
                              "or for a consistency check. --json prints one JSON document instead.",
                              Sync});

}  // namespace
}  // namespace kovahactl
