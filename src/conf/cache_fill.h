// SPDX-License-Identifier: LGPL-2.1-or-later
// Keeping the configuration cache one truth with ha.conf when a value goes into it.
//
// The cache is filled after a miss and updated after a write of ha.conf, by many processes
// at once and without a lock between them: a reader that read ha.conf just before a
// writer changed it would otherwise put the old value into the cache after the writer's
// new one, and the cache, which wins over ha.conf, would keep it for good. So every value
// put into the cache is checked against ha.conf afterwards, and put again while ha.conf
// says otherwise: whichever process writes the cache last has seen ha.conf hold what it
// wrote. A cache that cannot take a value while it may hold an older one is removed, so
// that reads fall back to ha.conf rather than keep the old copy.
#ifndef KOVAHA_CONF_CACHE_FILL_H
#define KOVAHA_CONF_CACHE_FILL_H

namespace kovaha {

enum class ConfCacheOutcome {
  kStored,     // the cache holds the value ha.conf holds
  kNotCached,  // the cache could not take it and gives no value for the key: reads use ha.conf
  kStale,      // the cache could not take it and could not be removed: it may give an older value
};

// What the cache may hold for the key before the value goes in.
enum class ConfCacheHeld {
  kNothing,     // a fill after a miss: nothing any reader takes
  kOlderValue,  // after a write of ha.conf: the value before it
};

// False when a write of ha.conf could not be followed into the cache: a cache root made
// is there and the caller is not root, so it can neither update nor remove a copy every
// reader takes. A caller refuses such a write before ha.conf changes.
bool ConfCacheCanFollow();

// Called before ha.conf changes. The two files are written one after the other, so a crash
// between the writes would leave a cache that still gives the value ha.conf no longer
// holds, for every reader and for good: a cache that holds key with a value other than
// value (any cache at all for a key of nullptr: the whole record, the reset) is removed
// first and the removal synced. False (errno set) when it is there and cannot be removed:
// the caller then leaves ha.conf as it is.
bool ConfCacheForget(const char *key, const char *value);

// Puts key="value" into the cache and makes sure ha.conf still holds value afterwards;
// while it does not, the value ha.conf now holds is put instead and copied into value (a
// 1024-byte buffer), so the caller can hand on the value the cache agrees with.
ConfCacheOutcome ConfCacheStore(const char *key, char *value, ConfCacheHeld held);

}  // namespace kovaha

#endif
