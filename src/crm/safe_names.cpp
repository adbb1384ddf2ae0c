// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks of outside text bound for a cluster-tool command.
#include "crm/safe_names.h"

#include <errno.h>
#include <string.h>

#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {

bool CrmIsXmlSafe(const char *text) {
  if (text == nullptr) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
    if (*p < 0x20 || *p == 0x7f || strchr("\"'<>&", *p) != nullptr) return false;
  }
  return true;
}

bool CrmIsSafeHostName(const char *name) { return CrmIsXmlSafe(name) && name[0] != '-'; }

bool CrmIsSafeHostFileName(const char *name) { return CrmIsSafeHostName(name) && strchr(name, '/') == nullptr; }

int CrmGetSafeNodeHostName(_tag_NODE_TYPE_ node, char *host, int size) {
  if (HAGetNodeHostName(node, host, size) != 1) return 0;
  if (!CrmIsSafeHostName(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  return 1;
}

}  // namespace kovaha
