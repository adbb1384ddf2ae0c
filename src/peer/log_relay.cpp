// SPDX-License-Identifier: LGPL-2.1-or-later
// The log relay: a log entry written to a request file, sent to the other node as a file
// reference, and an answer file awaited on this node, all under the log-send lock.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/trusted_file.h"
#include "base/unique_file.h"
#include "conf/type_keys.h"
#include "facts/state_status_names.h"
#include "frame/halog.h"
#include "frame/shared_paths.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"
#include "peer/peer_tag.h"

static constexpr char kLogUnit[] = "log_message";

using kovaha::SysPath;

namespace {

constexpr char kLogRequestTag[] = "LOGREQ  ";
constexpr char kFailAnswer[] = "FAIL    ";
constexpr unsigned int kLockRetries = 10;
constexpr int kAnswerLooks = 12;

// Removes what an earlier relay left at path (named name in the checked folder dir); false
// (logged) only when a file is there and stays.
bool RemoveLeftover(int dir, const char *name, const char *path) {
  if (unlinkat(dir, name, 0) == 0 || errno == ENOENT) return true;
  HA_LOG_ERR("Failed to remove %s: %s", path, strerror(errno));
  return false;
}

// Writes the entry's keys in their fixed order into the request file (named request in the
// log, reached through written); false after logging the first that fails.
bool WriteRequest(const char *written, const char *request, const char *host, int logClass, int logType,
                  const char *event, const char *user) {
  char type[16] = {0};
  char klass[16] = {0};
  snprintf(type, sizeof type, "%d", logType);
  snprintf(klass, sizeof klass, "%d", logClass);
  const char *const pairs[][2] = {
      {"HostName", host}, {"LogType", type}, {"LogClass", klass}, {"User", user}, {"Event", event},
  };
  for (const auto &pair : pairs) {
    if (KVLIBFileSetKeyValue(written, pair[0], pair[1], nullptr) < 0) {
      HA_LOG_ERR("Failed to set %s=%s to %s", pair[0], pair[1], request);
      return false;
    }
  }
  return true;
}

// Looks for the answer file once a second; true as soon as one of ours (the receiver runs
// as root) is there.
bool WaitForAnswer(int dir, const char *name) {
  for (int look = 1;; ++look) {
    if (kovaha::TrustedFileExists(dir, name)) return true;
    if (look == kAnswerLooks) return false;
    sleep(1);
  }
}

// Sends the request and reads the answer; the relay's result. Runs with the lock held, in
// the checked /tmp/ha/ held by dir.
int Relay(int dir, const char *request, const char *answer, const char *host, int logClass, int logType,
          const char *event, const char *user) {
  const char *requestName = kovaha::BaseName(kovaha::kPathLogRequest);
  const char *answerName = kovaha::BaseName(kovaha::kPathLogResponse);
  // Both files belong to one relay. What an earlier one left behind (a request of a crashed
  // caller, an answer that came after its caller gave up) must not be taken for this one's.
  if (!RemoveLeftover(dir, requestName, request) || !RemoveLeftover(dir, answerName, answer)) return -1;
  // Written in the checked folder; the other node is given the request's own path.
  if (!WriteRequest(kovaha::PathInFolder(dir, requestName).c_str(), request, host, logClass, logType, event, user))
    return -1;
  if (HASendLogMessage(request) == 0) {
    HA_LOG_ERR("Failed to send log message information.");
    return -1;
  }
  if (!WaitForAnswer(dir, answerName)) {
    HA_LOG_ERR("Wait for syslog response from remote node timeout");
    return -1;
  }
  kovaha::UniqueFile in = kovaha::Fdopen(kovaha::OpenTrusted(dir, answerName, O_RDONLY, S_IFREG), "re");
  if (!in) {
    HA_LOG_ERR("Failed to open %s: %s", answer, strerror(errno));
    return -1;
  }
  char line[16] = {0};
  // Only the peer's word counts; an empty answer is no failure, and a failure answer is
  // reported in the log only.
  if (fgets(line, sizeof line, in.get()) != nullptr && strncmp(line, kFailAnswer, kovaha::kPeerTagSize) == 0)
    HA_LOG_ERR("Failed to send syslog to active node.");
  return 0;
}

}  // namespace

static int HASendLogMessageUnguarded(const char *file) {
  if (file == nullptr) {
    HA_LOG_ERR("Fail to send log message.");
    return 0;
  }
  char message[kovaha::kPeerTagSize];
  kovaha::PutPeerTag(message, sizeof message, kLogRequestTag);
  if (SendAisMsg(message, sizeof message, file) != 0) {
    HA_LOG_ERR("Failed to send ais msg");
    return 0;
  }
  return 1;
}

// 0, not sent, also when sending fails for want of memory.
int HASendLogMessage(const char *file) {
  return kovaha::NoThrow(0, [&] { return HASendLogMessageUnguarded(file); });
}

static int KOVAHALogMessageSendUnguarded(int logClass, int logType, const char *event, const char *user) {
  if (event == nullptr || user == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (!kovaha::NodeStatusIsUp(HANodeStatusGet(NODE_TYPE_REMOTE))) return -1;

  char host[kovaha::kHostnameSize] = {0};
  if (GetLocalHostname(host) != 1) {
    HA_LOG_ERR("Failed to handle HA kovalog.");
    return -1;
  }
  FILE *lock = nullptr;
  if (HAFileLock(&lock, HA_LOCK_LOG_SEND, kLockRetries) < 0) {
    HA_LOG_ERR("Failed to lock");
    return -1;
  }
  SysPath request(kovaha::kPathLogRequest);
  SysPath answer(kovaha::kPathLogResponse);
  // The lock has just checked the folder; its files are handled through this descriptor.
  const kovaha::UniqueFd dir = kovaha::OpenHaFolder(false);
  // Nothing of this relay outlives it, whatever the outcome; the lock goes last.
  kovaha::ScopeGuard cleanUp([&] {
    if (dir.valid()) {
      unlinkat(dir.get(), kovaha::BaseName(kovaha::kPathLogRequest), 0);
      unlinkat(dir.get(), kovaha::BaseName(kovaha::kPathLogResponse), 0);
    }
    HAFileUnlock(&lock);
  });
  if (!dir.valid()) {
    HA_LOG_NOT_OURS(SysPath(kovaha::kPathLockDir).c_str());
    return -1;
  }
  return Relay(dir.get(), request, answer, host, logClass, logType, event, user);
}

int KOVAHALogMessageSend(int logClass, int logType, const char *event, const char *user) {
  return kovaha::NoThrow(-1, [&] { return KOVAHALogMessageSendUnguarded(logClass, logType, event, user); });
}
