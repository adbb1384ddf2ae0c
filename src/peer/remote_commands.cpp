// SPDX-License-Identifier: LGPL-2.1-or-later
// Storage commands for the other node: each is one peer message, sent directly; nothing is
// answered, so a command counts as done once the node tool has run.
#include <errno.h>
#include <string.h>

#include "base/no_throw.h"
#include "frame/halog.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "peer/peer_tag.h"

namespace {

using kovaha::kPeerTagSize;
using kovaha::PutPeerTag;

constexpr unsigned int kArgumentLimit = 1024;  // an argument must be shorter than this

enum class Outcome { kSent, kTooLong, kNotSent };

// Sends tag directly followed by arg. The text is cut to 1023 bytes on the way, so at most
// 1015 characters of arg reach the peer.
Outcome SendTagged(const char *tag, const char *arg) {
  char message[kPeerTagSize + kArgumentLimit];
  PutPeerTag(message, sizeof message, tag);
  if (HASnprintf(message + kPeerTagSize, kArgumentLimit, "%s", arg) < 0) return Outcome::kTooLong;
  return SendAisMsg(message, sizeof message, nullptr) == 0 ? Outcome::kSent : Outcome::kNotSent;
}

// Sends one storage command with its argument; tooLong is what the log says when the
// argument does not fit. kLogUnit is the command's unit in the log, where the log macros
// look for it.
int SendCommand(const char *kLogUnit, const char *tag, const char *arg, const char *tooLong) {
  if (arg == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  switch (SendTagged(tag, arg)) {
    case Outcome::kSent: return 0;
    case Outcome::kTooLong: HA_LOG_ERR("%s", tooLong); return -1;
    case Outcome::kNotSent: break;
  }
  HA_LOG_ERR("Failed to send ais");
  return -1;
}

}  // namespace

int KOVAHASmartRemoteRun(const char *arg) {
  return kovaha::NoThrow(
      -1, [&] { return SendCommand("disk", "SMARTEST", arg, "Failed to do remote disk S.M.A.R.T test"); });
}

int KOVAHASSDRemoteTrim(const char *spacePath) {
  return kovaha::NoThrow(
      -1, [&] { return SendCommand("space", "SSD_TRIM", spacePath, "Failed to set space path for remote sshd trim"); });
}

static int KOVAHASetRemoteSysPartUnguarded() {
  static constexpr char kLogUnit[] = "ha_set_remote_sys_part";
  char message[kPeerTagSize];
  PutPeerTag(message, sizeof message, "SYNCMD01");
  if (SendAisMsg(message, sizeof message, nullptr) != 0) {
    HA_LOG_ERR("SendAisMsg failed");
    return -1;
  }
  return 0;
}

int KOVAHASetRemoteSysPart(void) {
  return kovaha::NoThrow(-1, [] { return KOVAHASetRemoteSysPartUnguarded(); });
}
