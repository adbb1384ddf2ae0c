// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb over the config-sync daemon client: sync.
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "kovaha_sync.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// Asks the config-sync daemon, through its client library, for status, events or a consistency
// check. Status and Events have the library fill a local container, print it as JSON if there is
// something to show, and pass the result code to Finish; Check goes straight to Finish. Finish
// alone decides the exit status, taking the words from ResultText and the file to name from
// FileOf. A new result code therefore needs a text in the first and, if a file explains it, a case
// in the second.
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
    // Zero would land here too, but Finish returns before asking for a text.
    default: return "unknown result";
  }
}

// The file a result was judged by, or nullptr.
const char *FileOf(int rc) {
  switch (rc) {
    case SYNC_ERR_NOT_RUNNING: return kovaha::kPathLsyncdPid;
    case SYNC_ERR_DATA_PIPE: return kovaha::kPathLsyncdFifoData;
    case SYNC_ERR_CMD_PIPE: return kovaha::kPathLsyncdFifoCmd;
    // Opening the lock file and being refused the lock concern the same file, so both codes share
    // one path.
    case SYNC_ERR_LOCK_OPEN:
    case SYNC_ERR_LOCK_REFUSED: return kovaha::kPathLsyncdClientLock;
    default: return nullptr;
  }
}

// What arrived is printed also when the reply broke off; the failure goes to stderr, in
// words, with the file it was judged by.
int Finish(const Invocation &inv, int rc) {
  if (rc == 0) return kExitOk;
  const char *file = FileOf(rc);
  // Codes without a file, such as SYNC_ERR_TIMEOUT, get the bare text, with no empty parentheses
  // after it.
  if (file == nullptr) return Failed(inv, "%s", ResultText(rc));
  // The temporary SysPath lives until the end of the full expression, so its c_str() stays valid
  // throughout the call to Failed.
  return Failed(inv, "%s (%s)", ResultText(rc), kovaha::SysPath(file).c_str());
}

nlohmann::ordered_json StatusDocument(const LsyncdStatus &status) {
  // Starting from an explicit object makes an empty status print as {}; a default-constructed
  // value would print as null.
  nlohmann::ordered_json states = nlohmann::ordered_json::object();
  for (const auto &item : status.states) states[item.first] = item.second;
  return {{"states", states}, {"errors", status.errorDescs}};
}

nlohmann::ordered_json EventsDocument(const std::vector<LsyncdEvent> &events) {
  // The explicit array serves the same end: no events print as [].
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LsyncdEvent &e : events) list.push_back({{"key", e.key}, {"value", e.value}});
  return {{"events", list}};
}

int Status(const Invocation &inv) {
  LsyncdStatus status;
  const int rc = HASystemSyncGetStatus(status);
  // An empty answer is still printed on success, since it is a real answer. On failure the
  // document appears only if a state or an error text arrived: SYNC_ERR_EOF after one state prints
  // that state and then fails.
  if (rc == 0 || !status.states.empty() || !status.errorDescs.empty()) Print(inv, StatusDocument(status));
  return Finish(inv, rc);
}

// The getter is a parameter because new and abandoned events differ only in the library call;
// printing and judging are the same.
int Events(const Invocation &inv, int (*get)(std::vector<LsyncdEvent> &)) {
  std::vector<LsyncdEvent> events;
  const int rc = get(events);
  if (rc == 0 || !events.empty()) Print(inv, EventsDocument(events));
  return Finish(inv, rc);
}

int NewEvents(const Invocation &inv) { return Events(inv, HASystemSyncGetEvents); }
int AbandonedEvents(const Invocation &inv) { return Events(inv, HASystemSyncGetAbondonedEvents); }
int Check(const Invocation &inv) { return Finish(inv, HASystemSyncCheckConsistency()); }

// Each word leads to its own handler and none takes operands, so the verb itself has no run.
const VerbRegistration kSync({.name = "sync",
                              .help = "Asks the config-sync daemon for its status, its events or abandoned events, or "
                                      "for a consistency check. What arrived is printed also when the reply broke off.",
                              .subcommands = {{.word = "status", .run = Status},
                                              {.word = "events", .run = NewEvents},
                                              {.word = "abandoned", .run = AbandonedEvents},
                                              {.word = "check", .run = Check}},
                              .sharedForms = true,
                              .output = "status: states (each item the daemon names: true or false), errors (a list of "
                                        "texts); events, abandoned: events (a list, each with key and value)."});

}  // namespace
}  // namespace kovahactl
