// SPDX-License-Identifier: LGPL-2.1-or-later
// The 8-character tag that heads every peer message and answer.
#ifndef KOVAHA_PEER_PEER_TAG_H
#define KOVAHA_PEER_PEER_TAG_H

#include <stddef.h>
#include <string.h>

namespace kovaha {

inline constexpr size_t kPeerTagSize = 8;

// Fills buf (size bytes, at least kPeerTagSize) with spaces and puts the tag at its start.
inline void PutPeerTag(char *buf, size_t size, const char *tag) {
  memset(buf, ' ', size);
  memcpy(buf, tag, kPeerTagSize);
}

}  // namespace kovaha

#endif
