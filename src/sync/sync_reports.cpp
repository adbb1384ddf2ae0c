// SPDX-License-Identifier: LGPL-2.1-or-later
// Status and event reports: one whole conversation with the sync daemon each, the reply's
// record lines turned into records. Records are only ever added to the caller's
// containers; what arrived before a failure stays there.
#include <string.h>

#include "base/no_throw.h"
#include "kovaha_sync.h"
#include "sync/reply_limits.h"

namespace {

constexpr int kLineBufferSize = 256;

// Holds one conversation's descriptors and ends it on every way out.
class Conversation {
 public:
  Conversation() = default;
  Conversation(const Conversation &) = delete;
  Conversation &operator=(const Conversation &) = delete;
  ~Conversation() { SystemSyncExit(dataFd, lockFd); }

  // Sends cmd and reads the count line into count; 0 or the channel's code.
  int Start(int cmd) { return SystemSyncInit(static_cast<char>(cmd), line, sizeof line, dataFd, count, lockFd); }

  int dataFd = -1;
  int lockFd = -1;
  int count = 0;
  char line[kLineBufferSize] = {0};
};

// Reads the announced record lines and hands each one with a colon to store(key, value),
// the line cut at its first colon. A line without a colon is skipped but counted; a
// negative count reads on until a read ends the reply. 0, the failing read's code, or -1
// when storing ran out of memory (the exported calls' guard turns that into -1). A reply
// that goes on past kReplyRecordMax records or past the channel's wait limit ends as
// stalled (-8), with what came before it kept.
template <typename Store>
int ReadRecords(Conversation &conversation, Store store) {
  const kovaha::WaitLimit limit;
  int records = 0;
  for (long long remaining = conversation.count; remaining != 0; --remaining) {
    if (records++ == kovaha::kReplyRecordMax || limit.Passed()) return SYNC_ERR_STALLED;
    int rc = ReadLine(conversation.dataFd, conversation.line, sizeof conversation.line);
    if (rc != 0) return rc;
    char *colon = ::strchr(conversation.line, ':');
    if (colon == nullptr) continue;
    *colon = '\0';
    store(conversation.line, colon + 1);
  }
  return 0;
}

}  // namespace

// Out of line, so that programs built against the library share its one exported definition.
LsyncdEvent::~LsyncdEvent() = default;

static int HASystemSyncGetCommUnguarded(std::vector<LsyncdEvent> &events, int cmd) {
  Conversation conversation;
  int rc = conversation.Start(cmd);
  if (rc != 0) return rc;
  LsyncdEvent event;
  return ReadRecords(conversation, [&](const char *key, const char *value) {
    event.key = key;
    event.value = value;
    events.push_back(event);
  });
}

int HASystemSyncGetComm(std::vector<LsyncdEvent> &events, int cmd) {
  return kovaha::NoThrow(-1, [&] { return HASystemSyncGetCommUnguarded(events, cmd); });
}

int HASystemSyncGetEvents(std::vector<LsyncdEvent> &events) {
  return kovaha::NoThrow(-1, [&] { return HASystemSyncGetComm(events, SYNC_CMD_EVENTS); });
}

int HASystemSyncGetAbondonedEvents(std::vector<LsyncdEvent> &events) {
  return kovaha::NoThrow(-1, [&] { return HASystemSyncGetComm(events, SYNC_CMD_ABANDONED_EVENTS); });
}

static int HASystemSyncGetStatusUnguarded(LsyncdStatus &status) {
  Conversation conversation;
  int rc = conversation.Start(SYNC_CMD_STATUS);
  if (rc != 0) return rc;
  return ReadRecords(conversation, [&](const char *key, char *value) {
    if (::strcmp(key, "error desc") == 0)
      status.errorDescs.emplace_back(value);
    else
      status.states[key] = ToBool(value) == 1;
  });
}

int HASystemSyncGetStatus(LsyncdStatus &status) {
  return kovaha::NoThrow(-1, [&] { return HASystemSyncGetStatusUnguarded(status); });
}
