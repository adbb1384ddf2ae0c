// SPDX-License-Identifier: LGPL-2.1-or-later
// Configuration types, their keys and the local/remote resolution.
#include "conf/type_keys.h"

#include <errno.h>
#include <string.h>

#include "base/no_throw.h"
#include "frame/halog.h"

// Turns a configuration type into the ha.conf key that holds its value, and tells which types are
// cached and which values can be written. A type goes through ConfTypeToRealType before
// ConfKeyNameGet, which refuses virtual types.
static constexpr char kLogUnit[] = "conf";

namespace kovaha {

bool ConfIsCacheable(HA_CONF_TYPE realType) {
  return realType >= 0 && realType < kConfStoredTypes && realType != HA_CONF_COROSYNC_KEY;
}

bool ConfValueIsStorable(const char *value) {
  // The length test comes first, so strpbrk only scans text known to end within the buffer: 1023
  // bytes pass, 1024 do not.
  return strnlen(value, kConfValueSize) < kConfValueSize && strpbrk(value, "\r\n") == nullptr;
}

int ConfKeyNameGet(HA_CONF_TYPE realType, unsigned int idx, char *key) {
  // As unsigned, a negative type becomes a huge number and fails this same test.
  if (static_cast<unsigned int>(realType) >= static_cast<unsigned int>(kConfStoredTypes)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  const bool indexed = realType >= kConfIndexedFirst;
  // An idx of -1 cast by the caller is refused here too; plain types skip this check.
  if (indexed && idx >= kConfSlots) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  return ConfKeyFormat(realType, idx, key, kConfKeySize) < 0 ? 0 : 1;
}

int ConfTypeToRealType(HA_CONF_TYPE type, HA_CONF_TYPE *realType) {
  if (static_cast<unsigned int>(type) > static_cast<unsigned int>(HA_CONF_REMOTE_MAC)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  if (type < kConfStoredTypes) {
    *realType = type;
    return 1;
  }
  // Asked at each call, so the same virtual type can resolve differently once the host names
  // change.
  int direction = KOVAHAGetHostDirection();
  if (direction == -1) {
    HA_LOG_ERR("Failed to get host direction");
    HA_LOG_ERR("Failed to map virtual conf type %d to real conf type", type);
    return 0;
  }
  const ConfTypeInfo &v = kConfTypes[type];
  *realType = direction == 0 ? v.whenHost0 : v.otherwise;
  return 1;
}

}  // namespace kovaha

HA_CONF_TYPE KOVAHANodeTypeToConfType(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(HA_CONF_INVALID, [&] {
    switch (node) {
      case NODE_TYPE_LOCAL: return HA_CONF_LOCAL_HOST;
      case NODE_TYPE_REMOTE: return HA_CONF_REMOTE_HOST;
      case NODE_TYPE_HOST0: return HA_CONF_HOST0;
      case NODE_TYPE_HOST1: return HA_CONF_HOST1;
    }
    return HA_CONF_INVALID;
  });
}
