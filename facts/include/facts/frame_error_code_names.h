// SPDX-License-Identifier: LGPL-2.1-or-later
// The names of the error codes the library records in the platform's last-error record,
// one table, so that whoever reports a failure names the code as the library does.
// Header-only, so that kovahactl uses the table without the library's internals.
#ifndef KOVAHA_FACTS_FRAME_ERROR_CODE_NAMES_H
#define KOVAHA_FACTS_FRAME_ERROR_CODE_NAMES_H

#include "kovaha_frame.h"

namespace kovaha {

struct ErrorCodeName {
  int code;
  const char *name;
};

inline constexpr ErrorCodeName kErrorCodeNames[] = {
    {ERR_NO_MEMORY, "ERR_NO_MEMORY"},
    {ERR_LOCK_FAILED, "ERR_LOCK_FAILED"},
    {ERR_OPEN_FAILED, "ERR_OPEN_FAILED"},
    {ERR_READ_FAILED, "ERR_READ_FAILED"},
    {ERR_WRITE_FAILED, "ERR_WRITE_FAILED"},
    {ERR_RENAME_FAILED, "ERR_RENAME_FAILED"},
    {ERR_HOSTNAME_FAILED, "ERR_HOSTNAME_FAILED"},
    {ERR_BAD_PARAMETER, "ERR_BAD_PARAMETER"},
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED"},
};

// The name of an error code, or "unknown code" for a code not in the table.
constexpr const char *ErrorCodeNameOf(int code) {
  for (const ErrorCodeName &row : kErrorCodeNames)
    if (row.code == code) return row.name;
  return "unknown code";
}

}  // namespace kovaha

#endif
