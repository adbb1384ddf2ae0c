// SPDX-License-Identifier: LGPL-2.1-or-later
// Keeping the configuration cache one truth with ha.conf when a value goes into it.
//
// The cache is filled after a miss and updated after a write of ha.conf, by many processes
// at once and without a lock between them: a reader that read ha.conf just before a
// writer changed it would otherwise put the old value into the cache after the writer's
// new one, and the cache, which wins over ha.conf, would keep it for good. So every value
// put into the cache is checked against ha.conf afterwards, and put again while ha.conf
// says otherwise: whichever process writes the cache last has seen ha.conf hold what it
// wrote. A value that cannot be put there takes the whole cache with it, so that reads
// fall back to ha.conf rather than keep an old copy.
#ifndef KOVAHA_CONF_CONF_CACHE_STORE_H
#define KOVAHA_CONF_CONF_CACHE_STORE_H

namespace kovaha {

enum class ConfCacheOutcome {
  kStored,   // the cache holds the value ha.conf holds
  kRemoved,  // it could not be written and was removed: reads fall back to ha.conf
  kFailed,   // it could be neither written nor removed: it may still give an older value
};

// False when a write of ha.conf could not be followed into the cache: a cache root made
// is there and the caller is not root, so it can neither update nor remove a copy every
// reader takes. A caller refuses such a write before ha.conf changes.
bool ConfCacheCanFollow();

// Puts key="value" into the cache and makes sure ha.conf still holds value afterwards;
// while it does not, the value ha.conf now holds is put instead and copied into value (a
// 1024-byte buffer), so the caller can hand on the value the cache agrees with.
ConfCacheOutcome ConfCacheStore(const char *key, char *value);

}  // namespace kovaha

#endif
