// SPDX-License-Identifier: LGPL-2.1-or-later
// Constraint ids from the table of kinds: fixed for most kinds, built from the host name
// for the kind set per host.
#include <errno.h>

#include "facts/crm_constraint_kinds.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {

int CrmConstraintIdGet(char *id, CRM_CONSTRAINT_TYPE type, const char *host) {
  const CrmConstraintKind *kind = CrmConstraintKindOf(type);
  if (kind == nullptr) return 0;
  if (!kind->perHost) return HASnprintf(id, kCrmTextSize, "%s", kind->id) < 0 ? 0 : 1;
  if (host == nullptr) return 0;
  // The id goes into constraint XML and XPath expressions.
  if (!CrmIsSafeHostName(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  char scratch[kCrmTextSize] = {0};
  if (HASnprintf(scratch, sizeof scratch, "%s%s", kind->id, host) < 0) return 0;
  return HASnprintf(id, kCrmTextSize, "%s", scratch) < 0 ? 0 : 1;
}

}  // namespace kovaha
