// SPDX-License-Identifier: LGPL-2.1-or-later
// Host names (the pair's, this node's original one, each node's by its node type) and the
// cluster's heartbeat and main interfaces, as the configuration holds them.
#include <errno.h>
#include <string.h>

#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "kovaha_export.h"

static constexpr char kLogUnit[] = "conf";

int HAGetHeartbeatIF(char *buf, int size) {
  return kovaha::NoThrow(-1, [&] {
    if (buf == nullptr || size < 1) {
      HA_LOG_ERRNO_TEXT(EINVAL);
      return -1;
    }
    if (KOVAHAGetConf(HA_CONF_DRBD_IF, 0, buf, size) != 0) {
      HA_LOG_ERR("Failed to get heartbeat interface.");
      return -1;
    }
    return 0;
  });
}

int KOVAHAGetHeartbeatIF(char *buf, int size) {
  return kovaha::NoThrow(-1, [&] {
    kovaha::PriorityBracket bracket;
    return HAGetHeartbeatIF(buf, size);
  });
}

static int KOVAHAGetHAHostnameUnguarded(char *buf, int size) {
  kovaha::PriorityBracket bracket;
  if (buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAGetConf(HA_CONF_HOSTNAME, 0, buf, size) != 0) {
    HA_LOG_ERR("Failed to get host from conf.");
    return -1;
  }
  return 0;
}

int KOVAHAGetHAHostname(char *buf, int size) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetHAHostnameUnguarded(buf, size); });
}

static int KOVAHASetHAHostnameUnguarded(const char *name) {
  kovaha::PriorityBracket bracket;
  if (name == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (!kovaha::ConfValueIsStorable(name)) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHASetConf(HA_CONF_HOSTNAME, 0, name) != 0) {
    HA_LOG_ERR("Failed to set host to conf");
    return -1;
  }
  return 0;
}

int KOVAHASetHAHostname(const char *name) {
  return kovaha::NoThrow(-1, [&] { return KOVAHASetHAHostnameUnguarded(name); });
}

static int KOVAHAGetOriginalHostnameUnguarded(char *buf, unsigned int size, int isLocal) {
  kovaha::PriorityBracket bracket;
  if (size < kovaha::kHostnameSize) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAIsRunning() != 0) {
    const HA_CONF_TYPE type = isLocal != 0 ? HA_CONF_LOCAL_HOST : HA_CONF_REMOTE_HOST;
    if (KOVAHAGetConf(type, 0, buf, static_cast<int>(size)) != 0) {
      HA_LOG_ERR("Failed to get host from conf.");
      return -1;
    }
    return 0;
  }
  // Not clustered: the node is known by its system host name; an empty one is an answer too.
  if (HAKOVALnxGetHostname(buf) < 0) {
    HA_LOG_ERR("Failed to get hostname." HA_LAST_ERR_FMT, HA_LAST_ERR_ARGS);
    return -1;
  }
  return 0;
}

int KOVAHAGetOriginalHostname(char *buf, unsigned int size, int isLocal) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetOriginalHostnameUnguarded(buf, size, isLocal); });
}

int KOVAHAGetIFMain(char *buf, int size) {
  return kovaha::NoThrow(-1, [&] {
    kovaha::PriorityBracket bracket;
    if (buf == nullptr || size < 1) {
      HA_LOG_ERRNO_TEXT(EINVAL);
      return -1;
    }
    if (KOVAHAIsRunning() == 0) return -1;
    memset(buf, 0, static_cast<size_t>(size));
    return KOVAHAGetConf(HA_CONF_IF_MAIN, 0, buf, size);
  });
}

// Declared among the node status queries (kovaha_state.h), where callers look for it, and
// defined here with the other configuration lookups; this layer sits below that header, so
// the definition carries the export mark itself (the export list checks the signature).
KOVAHA_EXPORT int HAGetNodeHostName(_tag_NODE_TYPE_ node, char *buf, int size) {
  return kovaha::NoThrow(0, [&] {
    // Its lines keep the unit of the node status queries, which it was first written for.
    static constexpr char kLogUnit[] = "node";
    const HA_CONF_TYPE type = KOVAHANodeTypeToConfType(node);
    if (type == HA_CONF_INVALID) {
      HA_LOG_ERRNO_TEXT(EINVAL);
      return 0;
    }
    if (KOVAHAGetConf(type, 0, buf, size) < 0 || buf[0] == '\0') {
      HA_LOG_DEBUG("Failed to get host");
      return 0;
    }
    return 1;
  });
}
