// SPDX-License-Identifier: LGPL-2.1-or-later
// Keys of ha.conf and the mapping from configuration types to keys, shared by the typed
// access and the whole-record operations; the types themselves are in facts/conf_types.h.
#ifndef KOVAHA_CONF_TYPE_KEYS_H
#define KOVAHA_CONF_TYPE_KEYS_H

#include <cstddef>

#include "facts/conf_types.h"
#include "kovaha_conf.h"

namespace kovaha {

inline constexpr int kConfValueSize = 1024;
// A host name buffer: the width of host0 and host1 and of the node's own name.
inline constexpr std::size_t kHostnameSize = 64;
// The line of a stored value: the key, then the value in double quotes.
inline constexpr char kConfLineFormat[] = "%s=\"%s\"\n";

// Whether a stored type goes through the cache (all but the corosync key).
bool ConfIsCacheable(HA_CONF_TYPE realType);

// Whether value can be stored so that a read gives it back: no line break (the platform
// promises nothing about one, and it would start a key of its own) and short enough for
// the 1024-byte buffer every reader takes a value into.
bool ConfValueIsStorable(const char *value);

// The key of a stored type into a 32-byte buffer; 1, or 0 (logged) for a bad type or index.
int ConfKeyNameGet(HA_CONF_TYPE realType, unsigned int idx, char *key);
// The value of key in file into a 1024-byte buffer: 1; 0 when file has no such key; -1 when
// it could not be read (or the value does not fit).
int ConfFileValueGet(const char *file, const char *key, char *value);
// The stored type behind a type (virtual types resolved by host direction); 1, or 0.
int ConfTypeToRealType(HA_CONF_TYPE type, HA_CONF_TYPE *realType);

}  // namespace kovaha

#endif
