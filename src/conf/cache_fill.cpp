// SPDX-License-Identifier: LGPL-2.1-or-later
// Putting a value into the configuration cache, checked against ha.conf.
#include "conf/cache_fill.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"
#include "conf/cache_trust.h"
#include "conf/type_keys.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "conf";

namespace kovaha {

namespace {

// How often a value is put again, or the cache removed again, while ha.conf or another
// process keeps changing under it. One more round is all a single concurrent writer ever
// takes; a file changing this often for this long is not left in the cache.
constexpr int kRounds = 8;

// Writes one pair into the cache (made ours first), in the same quoted line form as
// ha.conf, so that a value holding a double quote reads back the same from either.
bool CachePut(const char *cache, const char *key, const char *value) {
  return ConfCacheMakeOurs(cache) && KVLIBFileSetKeyValue(cache, key, value, kConfLineFormat) != -1;
}

// Removes the cache so that reads fall back to ha.conf. A rewrite of the cache by another
// process that read it before the removal puts it back when it renames its new copy into
// place, so the key is looked at again afterwards: gone, or agreeing with ha.conf, is fine.
ConfCacheOutcome CacheRemove(const char *cache, const char *conf, const char *key) {
  for (int round = 0; round < kRounds; ++round) {
    if (unlink(cache) == 0) {
      HA_LOG_WARN("Removed %s, which could not be updated", cache);
    } else if (errno != ENOENT && ConfCacheIsOurs(cache)) {
      return ConfCacheOutcome::kStale;
    }
    // A cache that readers do not trust is as good as none; one that cannot be read is
    // looked at again.
    char cached[kConfValueSize] = {0};
    if (!ConfCacheIsOurs(cache)) return ConfCacheOutcome::kNotCached;
    const int found = ConfFileValueGet(cache, key, cached);
    if (found == 0) return ConfCacheOutcome::kNotCached;
    if (found < 0) continue;
    char now[kConfValueSize] = {0};
    if (ConfFileValueGet(conf, key, now) == 1 && strcmp(cached, now) == 0) return ConfCacheOutcome::kNotCached;
  }
  return ConfCacheOutcome::kStale;
}

}  // namespace

bool ConfCacheForget(const char *key, const char *value) {
  const SysPath cache(kPathHaConfCache);
  // A cache readers do not trust gives them nothing.
  if (!ConfCacheIsOurs(cache)) return true;
  if (key != nullptr) {
    char cached[kConfValueSize] = {0};
    if (ConfFileValueGet(cache, key, cached) != 1 || strcmp(cached, value) == 0) return true;
  }
  if (unlink(cache) != 0) return errno == ENOENT;
  const int error = SyncFolder(FolderOf(cache.c_str()));
  if (error != 0) HA_LOG_WARN("Failed to sync the folder of %s: %s", cache.c_str(), strerror(error));
  return true;
}

bool ConfCacheCanFollow() {
  if (geteuid() == 0) return true;  // root may replace anything in /tmp
  struct stat st;
  return lstat(SysPath(kPathHaConfCache), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0;
}

ConfCacheOutcome ConfCacheStore(const char *key, char *value, ConfCacheHeld held) {
  const SysPath cache(kPathHaConfCache);
  const SysPath conf(kPathHaConf);
  for (int round = 0; round < kRounds; ++round) {
    if (!CachePut(cache, key, value)) {
      // A rewrite that fails leaves the cache as it was: with nothing for the key after a
      // miss, and once a value of ours went in, with one ha.conf no longer holds.
      if (round == 0 && held == ConfCacheHeld::kNothing) return ConfCacheOutcome::kNotCached;
      break;
    }
    char now[kConfValueSize] = {0};
    // ha.conf no longer giving the key is no change of value this cache could follow: the
    // cache wins over ha.conf while both exist, as after any change made behind its back.
    // A read that fails tells nothing: the value put in may be older than ha.conf's, so it
    // does not stay.
    const int found = ConfFileValueGet(conf, key, now);
    if (found < 0) {
      HA_LOG_ERR("Failed to read %s: %s", conf.c_str(), strerror(errno));
      break;
    }
    if (found == 0 || strcmp(now, value) == 0) return ConfCacheOutcome::kStored;
    memcpy(value, now, sizeof now);
  }
  return CacheRemove(cache, conf, key);
}

}  // namespace kovaha
