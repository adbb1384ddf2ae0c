/*
 * Vets text bound for XPath or XML byte by byte.
 */
#include "crm/crm_internal.h"

#include <cstring>

namespace kovaha {

bool CrmIsXmlSafe(const char *text) {
  if (text == nullptr) return false;
  // As signed char, UTF-8 bytes would compare below 0x20.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
    if (*p < 0x20 || *p == 0x7f || std::strchr("\"'<>&", *p) != nullptr) return false;
  }
  return true;
}

}  // namespace kovaha
