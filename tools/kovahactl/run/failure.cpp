// SPDX-License-Identifier: LGPL-2.1-or-later
// Failure reports: what failed and the platform's last-error record in words; outcome.cpp
// adds what the cluster tools and the library said when the run ends.
#include "run/failure.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "facts/frame_error_code_names.h"
#include "kovacore.h"
#include "kovaha_frame.h"
#include "run/captured_output.h"
#include "run/invocation.h"
#include "run/outcome.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// The message, formatted; said on the tool's standard error with the last-error record.
__attribute__((format(printf, 3, 0))) int Report(const Invocation &inv, Reason reason, const char *format, va_list ap) {
  char message[2048];
  std::vsnprintf(message, sizeof message, format, ap);
  std::fprintf(Err(), "kovahactl: %s: %s\n", inv.verb.name, message);
  nlohmann::ordered_json lastError;
  const int code = KVLIBErrGet();
  if (code != 0) {
    std::fprintf(Err(), "kovahactl: %s: last error %s (0x%04X) at %s:%d\n", inv.verb.name,
                 kovaha::ErrorCodeNameOf(code), code, KVLIBErrorGetFile(), KVLIBErrorGetLine());
    lastError = {{"name", kovaha::ErrorCodeNameOf(code)},
                 {"code", code},
                 {"file", KVLIBErrorGetFile()},
                 {"line", KVLIBErrorGetLine()}};
  }
  RecordFailure(reason, message, lastError);
  return kExitFailure;
}

}  // namespace

void ClearLastError() { KVLIBErrSetEx(0, "", 0); }

int Failed(const Invocation &inv, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  Report(inv, Reason::kError, format, ap);
  va_end(ap);
  return kExitFailure;
}

int FailedFor(const Invocation &inv, Reason reason, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  Report(inv, reason, format, ap);
  va_end(ap);
  return kExitFailure;
}

}  // namespace kovahactl
