// SPDX-License-Identifier: LGPL-2.1-or-later
// Failure reports: what failed, the platform's last-error record in words and where the
// library logged its own account.
#include <cstdarg>
#include <cstdio>

#include "kovacore.h"
#include "kovaha_frame.h"
#include "verbs.h"

namespace kovahactl {
namespace {

const char *ErrorCodeName(int code) {
  switch (code) {
    case ERR_NO_MEMORY: return "ERR_NO_MEMORY";
    case ERR_LOCK_FAILED: return "ERR_LOCK_FAILED";
    case ERR_OPEN_FAILED: return "ERR_OPEN_FAILED";
    case ERR_READ_FAILED: return "ERR_READ_FAILED";
    case ERR_WRITE_FAILED: return "ERR_WRITE_FAILED";
    case ERR_RENAME_FAILED: return "ERR_RENAME_FAILED";
    case ERR_HOSTNAME_FAILED: return "ERR_HOSTNAME_FAILED";
    case ERR_BAD_PARAMETER: return "ERR_BAD_PARAMETER";
    case ERR_NOT_SUPPORTED: return "ERR_NOT_SUPPORTED";
    default: return "unknown code";
  }
}

}  // namespace

void ClearLastError() { KVLIBErrSetEx(0, "", 0); }

int Failed(const Invocation &inv, const char *format, ...) {
  std::fprintf(stderr, "kovahactl: %s: ", inv.verb.name);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  const int code = KVLIBErrGet();
  if (code != 0)
    std::fprintf(stderr, "kovahactl: %s: last error %s (0x%04X) at %s:%d\n", inv.verb.name, ErrorCodeName(code), code,
                 KVLIBErrorGetFile(), KVLIBErrorGetLine());
  std::fprintf(stderr, "kovahactl: %s: the library's own account is in syslog, lines beginning \"[HA-\"\n",
               inv.verb.name);
  return kExitFailure;
}

}  // namespace kovahactl
