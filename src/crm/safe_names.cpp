// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks of outside text bound for a cluster-tool command.
#include "crm/safe_names.h"

#include <errno.h>
#include <string.h>

#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// True when text is not NULL and no character of it is one that bad() picks.
template <typename Bad>
bool NoneOf(const char *text, Bad bad) {
  if (text == nullptr) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
    if (bad(*p)) return false;
  }
  return true;
}

}  // namespace

bool CrmIsXmlSafe(const char *text) {
  return NoneOf(text, [](unsigned char c) { return IsControl(c) || strchr("\"'<>&", c) != nullptr; });
}

bool CrmIsSafeArgument(const char *text) { return NoneOf(text, IsControl) && text[0] != '-'; }

bool CrmIsSafeHostName(const char *name) { return CrmIsXmlSafe(name) && CrmIsSafeArgument(name); }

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
