// SPDX-License-Identifier: LGPL-2.1-or-later
// Failure reports: what failed, the platform's last-error record in words and where the
// library logged its own account.
#include <cstdarg>
#include <cstdio>

#include "frame/error_code_names.h"
#include "kovacore.h"
#include "kovaha_frame.h"
#include "verbs.h"

namespace kovahactl {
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
    std::fprintf(stderr, "kovahactl: %s: last error %s (0x%04X) at %s:%d\n", inv.verb.name, kovaha::ErrorCodeNameOf(code), code,
                 KVLIBErrorGetFile(), KVLIBErrorGetLine());
  std::fprintf(stderr, "kovahactl: %s: the library's own account is in syslog, lines beginning \"[HA-\"\n",
               inv.verb.name);
  return kExitFailure;
}

}  // namespace kovahactl
