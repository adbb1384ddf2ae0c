// SPDX-License-Identifier: LGPL-2.1-or-later
// The peer message transport: a text handed to the node tool for the other node, either the
// message itself or a reference to a local file that the message heads.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/no_throw.h"
#include "base/unique_file.h"
#include "crm/safe_names.h"
#include "crm/tool_commands.h"
#include "frame/halog.h"
#include "frame/replacement_file.h"
#include "kovaha_conf.h"
#include "kovaha_peer.h"

static constexpr char kLogUnit[] = "ais_msg";

namespace {

constexpr size_t kTextSize = 1024;  // a peer message text and its terminating NUL
constexpr char kFileReferenceFormat[] = "-fIlE-:%s";

// Copies at most min(len, size - 1) bytes of msg, stopping at a NUL; out is pre-zeroed.
void CopyMessage(char *out, size_t size, const void *msg, unsigned int len) {
  size_t limit = len < size - 1 ? len : size - 1;
  memcpy(out, msg, strnlen(static_cast<const char *>(msg), limit));
}

// Rewrites file with header as its new first line, through a temporary file beside it that
// replaces it by rename, so a failure at any point leaves file as it was. 0, or -1 with the
// cause recorded in the last-error record.
int PrependHeader(const char *file, FILE *in, const char *header) {
  kovaha::ReplacementFile rewritten;
  int err = rewritten.Open(file);
  if (err == 0 && fputs(header, rewritten.stream()) == EOF) err = ERR_WRITE_FAILED;
  if (err == 0) {
    // A lost newline would surface when the stream is flushed, which Commit checks.
    fputc('\n', rewritten.stream());
    err = rewritten.CopyRest(in, ERR_WRITE_FAILED);
  }
  if (err == 0) err = rewritten.Commit();
  if (err != 0) {
    HA_ERR_SET(err);
    return -1;
  }
  return 0;
}

}  // namespace

static int SendAisMsgUnguarded(void *msg, unsigned int len, const char *file) {
  char host[kTextSize] = {0};
  char text[kTextSize] = {0};

  if (msg == nullptr || len == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAGetConf(HA_CONF_REMOTE_HOST, 0, host, sizeof host) < 0) {
    HA_LOG_ERR("Failed to get remote host");
    return -1;
  }
  // The name becomes the node tool's argument and nothing else: no XML or XPath is built
  // from it here, so only what would change the argument is refused.
  if (!kovaha::CrmIsSafeArgument(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    HA_LOG_ERR("Failed to get remote host");
    return -1;
  }

  if (file == nullptr) {
    CopyMessage(text, sizeof text, msg, len);
  } else {
    // The file is the caller's to name; only its rewrite is this call's job.
    kovaha::UniqueFile in(fopen(file, "re"));
    if (!in) return -1;
    char header[kTextSize] = {0};
    CopyMessage(header, sizeof header, msg, len);
    if (PrependHeader(file, in.get(), header) != 0) return -1;
    in.reset();
    // A longer path is cut: the receiver gets at most a full text.
    snprintf(text, sizeof text, kFileReferenceFormat, file);
  }

  // Only a tool that could not be run counts: the receiver's outcome is not reported back.
  if (kovaha::CrmRunArgv(kovaha::SendPeerMessageCommand(host, text)) < 0) {
    HA_LOG_ERR("Failed to send AIS message");
    return -1;
  }
  return 0;
}

int SendAisMsg(void *msg, unsigned int len, const char *file) {
  return kovaha::NoThrow(-1, [&] { return SendAisMsgUnguarded(msg, len, file); });
}
