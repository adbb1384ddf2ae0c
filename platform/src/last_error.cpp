// SPDX-License-Identifier: LGPL-2.1-or-later
// The last-error record: one per thread, so concurrent callers never read each other's
// failure. The unit name is copied, as callers often pass a buffer that goes away.
#include <stdio.h>

#include "kovacore.h"

namespace {

struct LastError {
  int code = 0;
  char unit[256] = "";
  int line = 0;
};

thread_local LastError t_lastError;

}  // namespace

extern "C" {

KVLIB_EXPORT void KVLIBErrSetEx(int code, const char *unit, int line) {
  t_lastError.code = code;
  snprintf(t_lastError.unit, sizeof t_lastError.unit, "%s", unit != nullptr ? unit : "");
  t_lastError.line = line;
}

KVLIB_EXPORT int KVLIBErrGet(void) { return t_lastError.code; }

KVLIB_EXPORT const char *KVLIBErrorGetFile(void) { return t_lastError.unit; }

KVLIB_EXPORT int KVLIBErrorGetLine(void) { return t_lastError.line; }

}  // extern "C"
