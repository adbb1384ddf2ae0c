// SPDX-License-Identifier: LGPL-2.1-or-later
// Typed reads and writes of single configuration values, with the read cache.
#include <errno.h>
#include <string.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/cache_fill.h"
#include "conf/cache_trust.h"
#include "conf/type_keys.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

namespace {

// Maps the type and builds its key, logging as both the reader and the writer do.
bool ResolveKey(HA_CONF_TYPE type, int idx, HA_CONF_TYPE *realType, char *key) {
  if (kovaha::ConfTypeToRealType(type, realType) == 0) {
    HA_LOG_ERR("Failed to map conf type %d to real conf type", type);
    return false;
  }
  if (kovaha::ConfKeyNameGet(*realType, static_cast<unsigned int>(idx), key) == 0) {
    HA_LOG_ERR("Failed to get the key of conf type %d, idx %d", *realType, idx);
    return false;
  }
  return true;
}

// Copies src into dst of size bytes, cut to fit and terminated; the length of src. A plain
// copy: this runs on every configuration read, where printf's cost showed.
size_t CopyCut(char *dst, size_t size, const char *src) {
  const size_t len = strlen(src);
  const size_t copied = len < size ? len : size - 1;
  memcpy(dst, src, copied);
  dst[copied] = '\0';
  return len;
}

}  // namespace

namespace kovaha {

int ConfFileValueGet(const char *file, const char *key, char *value) {
  if (file == nullptr || key == nullptr || value == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // One byte more than a value may have, so that a value too long for the caller's buffer
  // shows as filling it rather than passing cut.
  char found[kConfValueSize + 1] = {0};
  const int read = KVLIBFileGetKeyValue(file, key, found, sizeof found, 0);
  if (read <= 0) return read < 0 ? -1 : 0;
  if (CopyCut(value, kConfValueSize, found) >= static_cast<size_t>(kConfValueSize)) {
    HA_LOG_ERRNO_TEXT(ENOBUFS);
    return -1;
  }
  return 1;
}

}  // namespace kovaha

static int KOVAHAGetConfUnguarded(HA_CONF_TYPE type, int idx, char *buf, int size) {
  if (buf == nullptr || size < 1) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  HA_CONF_TYPE realType;
  char key[kovaha::kConfKeySize] = {0};
  if (!ResolveKey(type, idx, &realType, key)) return -1;

  char value[kovaha::kConfValueSize] = {0};
  const SysPath cache(kovaha::kPathHaConfCache);
  const bool cacheable = kovaha::ConfIsCacheable(realType);
  // A cache that is not ours is not read: the value comes from ha.conf, and the cache
  // write replaces it.
  if (cacheable && kovaha::ConfCacheIsOurs(cache) && kovaha::ConfFileValueGet(cache, key, value) == 1) {
    // served from the cache
  } else {
    if (kovaha::ConfFileValueGet(SysPath(kovaha::kPathHaConf), key, value) != 1) return -1;
    // The read succeeds either way: a cache that could not take the value gives none for
    // the key, or was removed where it might give one ha.conf no longer holds. A caller
    // that is not root leaves root's cache as it is and answers from ha.conf: the fill is
    // root's to make, and trying it would only fail.
    if (cacheable && kovaha::ConfCacheCanFollow() &&
        kovaha::ConfCacheStore(key, value, kovaha::ConfCacheHeld::kNothing) != kovaha::ConfCacheOutcome::kStored)
      HA_LOG_ERR("Failed to set key");
  }

  if (realType == HA_CONF_SN_CUSTOM && size == 31) {
    // Callers of the custom serial pass a 31-byte field and take all of it as is.
    memcpy(buf, value, 31);
  } else {
    CopyCut(buf, static_cast<size_t>(size), value);
  }
  return 0;
}

int KOVAHAGetConf(HA_CONF_TYPE type, int idx, char *buf, int size) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetConfUnguarded(type, idx, buf, size); });
}

static int KOVAHASetConfUnguarded(HA_CONF_TYPE type, int idx, const char *value) {
  if (value == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (!kovaha::ConfValueIsStorable(value)) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  HA_CONF_TYPE realType;
  char key[kovaha::kConfKeySize] = {0};
  if (!ResolveKey(type, idx, &realType, key)) return -1;

  // A write the cache could not follow would be hidden by it: refused before ha.conf changes.
  const bool cacheable = kovaha::ConfIsCacheable(realType);
  if ((cacheable && (!kovaha::ConfCacheCanFollow() || !kovaha::ConfCacheForget(key, value))) ||
      KVLIBFileSetKeyValue(SysPath(kovaha::kPathHaConf), key, value, kovaha::kConfLineFormat) == -1) {
    HA_LOG_ERR("Failed to set key: %s", kovaha::kConfTypes[realType].name);
    return -1;
  }
  if (!cacheable) return 0;
  // ha.conf holds the new value now. The cache follows it, or is removed so that reads do;
  // only a cache that keeps an older value, and so hides the change, fails the call.
  char stored[kovaha::kConfValueSize] = {0};
  memcpy(stored, value, strlen(value));
  const kovaha::ConfCacheOutcome outcome = kovaha::ConfCacheStore(key, stored, kovaha::ConfCacheHeld::kOlderValue);
  if (outcome == kovaha::ConfCacheOutcome::kStored) return 0;
  HA_LOG_ERR("Failed to set key: %s", kovaha::kConfTypes[realType].name);
  return outcome == kovaha::ConfCacheOutcome::kNotCached ? 0 : -1;
}

int KOVAHASetConf(HA_CONF_TYPE type, int idx, const char *value) {
  return kovaha::NoThrow(-1, [&] { return KOVAHASetConfUnguarded(type, idx, value); });
}
