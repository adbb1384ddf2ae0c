// SPDX-License-Identifier: LGPL-2.1-or-later
// Scheduling, I/O and out-of-memory priority of web-API callers.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/first_line.h"
#include "base/no_throw.h"
#include "base/unique_fd.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"

static constexpr char kLogUnit[] = "ha";

namespace {

constexpr int kIoprioWhoProcess = 1;
constexpr unsigned int kIoprioClassShift = 13;
constexpr unsigned int kIoprioBestEffortLevel0 = 0x4000;

constexpr char kWebApiPrefixCgi[] = "kovascgi_KOVA.Storage.CGI.";
constexpr char kWebApiPrefixCore[] = "kovascgi_KOVA.Core.Storage.";

constexpr char kOomScoreAdj[] = "/proc/self/oom_score_adj";
constexpr char kOomAdj[] = "/proc/self/oom_adj";

// The raised values: nice -15, real-time class level 0, strongest OOM protection.
constexpr int kRaisedNice = -15;
constexpr unsigned int kRaisedIoPriority = 8192;
constexpr int kRaisedOomScoreAdj = -900;
constexpr int kRaisedOomAdj = -13;

// Plain descriptor reads and writes of these small kernel files: a bracketed call reads two
// of them and writes two, and stdio's buffers would cost more than the transfers themselves.
kovaha::UniqueFd OpenForReading(const char *path) { return kovaha::UniqueFd(open(path, O_RDONLY | O_CLOEXEC)); }

// One decimal integer, blanks before it allowed (as "%d" scans it).
bool ReadInt(const char *path, int *value) {
  char text[32];
  kovaha::UniqueFd fd = OpenForReading(path);
  if (!fd.valid() || kovaha::ReadFirstLine(fd.get(), text, sizeof text) <= 0) return false;
  char *end = nullptr;
  errno = 0;
  const long v = strtol(text, &end, 10);
  if (end == text || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// True when the value was written ("%d\n", more than 0 characters taken), as an fopen "w"
// and fprintf would write it.
bool WriteInt(const char *path, int value) {
  char text[16];
  const int length = snprintf(text, sizeof text, "%d\n", value);
  kovaha::UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return false;
  ssize_t n;
  do {
    n = write(fd.get(), text, static_cast<size_t>(length));
  } while (n < 0 && errno == EINTR);
  return close(fd.release()) == 0 && n > 0;
}

}  // namespace

static int KOVAHAChkIfChangePriorityUnguarded(void) {
  if (KOVAHAIsRunning() == 0) return 0;
  char path[64] = {0};
  snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(getpid()));
  kovaha::UniqueFd fd = OpenForReading(path);
  if (!fd.valid()) {
    HA_LOG_ERR("Failed to open %s", path);
    return 0;
  }
  char line[1024] = {0};
  // Only the first line counts, as a line read takes it.
  if (kovaha::ReadFirstLine(fd.get(), line, sizeof line) <= 0) {
    HA_LOG_ERR("Failed to get cmdline");
    return 0;
  }
  return strncmp(line, kWebApiPrefixCgi, sizeof kWebApiPrefixCgi - 1) == 0 ||
         strncmp(line, kWebApiPrefixCore, sizeof kWebApiPrefixCore - 1) == 0;
}

static int KOVAHAGetPriorityUnguarded(int *nice, int *ioPriority, int *oomScoreAdj, int *oomAdj) {
  if (nice == nullptr || ioPriority == nullptr || oomScoreAdj == nullptr || oomAdj == nullptr) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return 0;
  }
  *nice = getpriority(PRIO_PROCESS, 0);
  *ioPriority = static_cast<int>(syscall(SYS_ioprio_get, kIoprioWhoProcess, getpid()));
  if (ReadInt(kOomScoreAdj, oomScoreAdj)) return 1;
  if (ReadInt(kOomAdj, oomAdj)) return 1;
  HA_ERR_SET(ERR_READ_FAILED);
  return 0;
}

static void KOVAHASetPriorityUnguarded(int nice, unsigned int ioPriority, int oomScoreAdj, int oomAdj) {
  setpriority(PRIO_PROCESS, 0, nice);
  if ((ioPriority >> kIoprioClassShift) == 0) ioPriority |= kIoprioBestEffortLevel0;
  syscall(SYS_ioprio_set, kIoprioWhoProcess, getpid(), ioPriority);

  if (oomScoreAdj == PRIORITY_UNSET) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
  } else if (WriteInt(kOomScoreAdj, oomScoreAdj)) {
    return;
  }
  if (oomAdj == PRIORITY_UNSET) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
  } else if (WriteInt(kOomAdj, oomAdj)) {
    return;
  }
  HA_ERR_SET(ERR_WRITE_FAILED);
}

// No bracket when that cannot be told.
int KOVAHAChkIfChangePriority(void) {
  return kovaha::NoThrow(0, [] { return KOVAHAChkIfChangePriorityUnguarded(); });
}

int KOVAHAGetPriority(int *nice, int *ioPriority, int *oomScoreAdj, int *oomAdj) {
  return kovaha::NoThrow(0, [&] { return KOVAHAGetPriorityUnguarded(nice, ioPriority, oomScoreAdj, oomAdj); });
}

void KOVAHASetPriority(int nice, unsigned int ioPriority, int oomScoreAdj, int oomAdj) {
  kovaha::NoThrow([&] { KOVAHASetPriorityUnguarded(nice, ioPriority, oomScoreAdj, oomAdj); });
}

namespace kovaha {

namespace {

// Whether a bracket of this thread holds the raised priorities (priorities are per thread).
thread_local bool tRaisedByOuterBracket = false;

}  // namespace

PriorityBracket::PriorityBracket() : oomScoreAdj_(PRIORITY_UNSET), oomAdj_(PRIORITY_UNSET) {
  // Saving the raised values only to write them back would change nothing.
  if (tRaisedByOuterBracket) return;
  if (KOVAHAChkIfChangePriority() != 0 && KOVAHAGetPriority(&nice_, &ioPriority_, &oomScoreAdj_, &oomAdj_) != 0) {
    raised_ = true;
    tRaisedByOuterBracket = true;
    KOVAHASetPriority(kRaisedNice, kRaisedIoPriority, kRaisedOomScoreAdj, kRaisedOomAdj);
  }
}

PriorityBracket::~PriorityBracket() {
  if (!raised_) return;
  KOVAHASetPriority(nice_, static_cast<unsigned int>(ioPriority_), oomScoreAdj_, oomAdj_);
  tRaisedByOuterBracket = false;
}

}  // namespace kovaha
