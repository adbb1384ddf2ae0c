// Typed reads and writes of single configuration values, with the read cache.
#include <errno.h>
#include <string.h>

#include "base/fixed_paths.h"
#include "conf/conf_keys.h"
#include "frame/halog.h"
#include "frame/sz_owners.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

namespace {

// Maps the type and builds its key, logging as both the reader and the writer do.
bool ResolveKey(HA_CONF_TYPE type, int idx, HA_CONF_TYPE *realType, char *key) {
  if (ConfTypeToRealType(type, realType) == 0) {
    HA_LOG_ERR("Failed to map conf type %d to real conf type", type);
    return false;
  }
  if (ConfKeyNameGet(*realType, static_cast<unsigned int>(idx), key) == 0) {
    HA_LOG_ERR("Failed to get the key of conf type %d, idx %d", *realType, idx);
    return false;
  }
  return true;
}

void CacheValue(const char *key, const char *value) {
  if (KVLIBFileSetKeyValue(SysPath(kovaha::kPathHaConfCache), key, value, nullptr) == -1)
    HA_LOG_ERR("Failed to set key");
}

}  // namespace

int ConfFileValueGet(const char *file, const char *key, char *value) {
  if (file == nullptr || key == nullptr || value == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  kovaha::SzList list(1024);
  kovaha::SzHash hash(1024);
  if (!list || !hash) {
    HA_LOG_ERRNO_TEXT(ENOMEM);
    HA_ERR_SET(ERR_NO_MEMORY);
    return 0;
  }
  if (KVLIBSzListPush(list.addr(), key) < 0) {
    HA_LOG_ERR("Failed to push key into list");
    return 0;
  }
  if (KVLIBFileGetKeys(file, list.get(), hash.addr(), "=") != 1) return 0;
  const char *found = KVLIBSzHashGetValue(hash.get(), key);
  if (found == nullptr) {
    HA_LOG_ERR("Failed to get value from hash");
    return 0;
  }
  if (HASnprintf(value, kovaha::kConfValueSize, "%s", found) == -1) {
    HA_LOG_ERRNO_TEXT(ENOBUFS);
    return 0;
  }
  return 1;
}

int KOVAHAGetConf(HA_CONF_TYPE type, int idx, char *buf, int size) {
  if (buf == nullptr || size < 1) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  HA_CONF_TYPE realType;
  char key[kovaha::kConfKeySize] = {0};
  if (!ResolveKey(type, idx, &realType, key)) return -1;

  char value[kovaha::kConfValueSize] = {0};
  const SysPath conf(kovaha::kPathHaConf);
  const SysPath cache(kovaha::kPathHaConfCache);
  const bool cacheable = kovaha::ConfIsCacheable(realType);
  if (cacheable && KVLIBFileExist(cache) == 1 && ConfFileValueGet(cache, key, value) == 1) {
    // served from the cache
  } else {
    if (ConfFileValueGet(conf, key, value) == 0) return -1;
    if (cacheable) CacheValue(key, value);
  }

  if (realType == HA_CONF_SN_CUSTOM && size == 31) {
    // Callers of the custom serial pass a 31-byte field and take all of it as is.
    memcpy(buf, value, 31);
  } else {
    snprintf(buf, static_cast<size_t>(size), "%s", value);
  }
  return 0;
}

int KOVAHASetConf(HA_CONF_TYPE type, int idx, const char *value) {
  if (value == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  HA_CONF_TYPE realType;
  char key[kovaha::kConfKeySize] = {0};
  if (!ResolveKey(type, idx, &realType, key)) return -1;

  if (KVLIBFileSetKeyValue(SysPath(kovaha::kPathHaConf), key, value, kovaha::kConfLineFormat) == -1) {
    HA_LOG_ERR("Failed to set key: %s", kovaha::kConfTypes[realType].name);
    return -1;
  }
  if (kovaha::ConfIsCacheable(realType) &&
      KVLIBFileSetKeyValue(SysPath(kovaha::kPathHaConfCache), key, value, kovaha::kConfLineFormat) == -1) {
    HA_LOG_ERR("Failed to set key: %s", kovaha::kConfTypes[realType].name);
    return -1;
  }
  return 0;
}
