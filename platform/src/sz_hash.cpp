// SPDX-License-Identifier: LGPL-2.1-or-later
// The string hash: unique keys, copied values, insertion order kept.
#include <string.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "base/no_throw.h"
#include "kovacore.h"
#include "sz_hash_internal.h"

using kovaha::NoThrow;

namespace {

// Keys are hashed and probed linearly through slots_, which leads to a position in pairs. Place is
// the one path that adds a pair: it finds the slot, grows the index if needed, copies the key into
// a block and only then publishes the position. The exported functions put null checks around
// this, and those that allocate run under NoThrow.
constexpr size_t kMinSlots = 16;
// Room for the keys of this many pairs is taken at once.
constexpr size_t kKeyBytesPerPair = 24;

size_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

_KVSZHASH::_KVSZHASH(size_t capacity) : blockSize_(std::max<size_t>(capacity, 16) * kKeyBytesPerPair) {
  pairs.reserve(capacity);
  // Twice the capacity keeps Place from growing the index early: a capacity of 100 gives 256
  // slots, and the 100th pair needs only 200.
  size_t slots = kMinSlots;
  while (slots < capacity * 2) slots *= 2;
  slots_ = std::vector<uint32_t>(slots);
}

size_t _KVSZHASH::SlotOf(std::string_view key, size_t hash) const {
  const size_t mask = slots_.size() - 1;
  // The size is a power of two, so the mask wraps the probe from the last slot to slot 0. It ends
  // because Place keeps at least half the slots empty.
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t at = slots_[slot];
    if (at == 0 || (pairs[at - 1].hash == hash && pairs[at - 1].key == key)) return slot;
  }
}

_KVSZHASH::Pair *_KVSZHASH::Find(std::string_view key) {
  const uint32_t at = slots_[SlotOf(key, HashOf(key))];
  // Points into pairs, so adding a pair may invalidate it.
  return at == 0 ? nullptr : &pairs[at - 1];
}

void _KVSZHASH::Grow() {
  // Allocated before the swap, so a failed allocation leaves the old index intact.
  std::vector<uint32_t> slots(slots_.size() * 2, 0);
  slots_.swap(slots);
  // Keys are unique: each goes to the first free slot from its hash.
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < pairs.size(); ++i) {
    size_t slot = pairs[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(i + 1);
  }
}

std::string_view _KVSZHASH::CopyKey(std::string_view key) {
  if (blockLeft_ < key.size() + 1) {
    // A key longer than the usual block gets one of its own size; what was left of the previous
    // block stays unused.
    const size_t size = std::max(blockSize_, key.size() + 1);
    // Not zeroed: every byte handed out is written first.
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    blockFree_ = blocks_.back().get();
    blockLeft_ = size;
  }
  char *copy = blockFree_;
  memcpy(copy, key.data(), key.size());
  copy[key.size()] = '\0';
  blockFree_ += key.size() + 1;
  blockLeft_ -= key.size() + 1;
  return std::string_view(copy, key.size());
}

size_t _KVSZHASH::Place(std::string_view key, std::string_view value, bool *added) {
  const size_t hash = HashOf(key);
  size_t slot = SlotOf(key, hash);
  *added = slots_[slot] == 0;
  if (!*added) return slots_[slot] - 1;
  // Counts the pair about to be added: with 16 slots the ninth makes 18 > 16, and the index
  // doubles to 32.
  if ((pairs.size() + 1) * 2 > slots_.size()) {
    Grow();
    // The slot found before growing belongs to the old layout.
    slot = SlotOf(key, hash);
  }
  // The pair first: if the key's copy fails, the index does not yet point at it.
  pairs.push_back(Pair{std::string_view(), std::string(value), hash});
  try {
    pairs.back().key = CopyKey(key);
  } catch (...) {
    pairs.pop_back();
    throw;
  }
  slots_[slot] = static_cast<uint32_t>(pairs.size());
  return pairs.size() - 1;
}

size_t _KVSZHASH::Set(std::string_view key, std::string_view value) {
  bool added;
  const size_t at = Place(key, value, &added);
  if (!added) pairs[at].value.assign(value);
  return at;
}

void _KVSZHASH::Clear() {
  pairs.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  blocks_.clear();
  blockFree_ = nullptr;
  // Even an empty key needs one byte, so the next CopyKey takes a new block.
  blockLeft_ = 0;
}

extern "C" {

KVLIB_EXPORT PKVSZHASH KVLIBSzHashAlloc(int capacity) {
  return NoThrow<PKVSZHASH>(nullptr, [&] {
    // The capacity is only a hint; a silly one must not make the allocation fail.
    return new _KVSZHASH(static_cast<size_t>(std::clamp(capacity, 0, 4096)));
  });
}

KVLIB_EXPORT void KVLIBSzHashFree(PKVSZHASH hash) { delete hash; }

KVLIB_EXPORT void KVLIBHashRemoveAll(PKVSZHASH hash) {
  if (hash == nullptr) return;
  hash->Clear();
}

KVLIB_EXPORT int KVLIBSzHashSetValue(PKVSZHASH *hash, const char *key, const char *value) {
  if (hash == nullptr || key == nullptr || value == nullptr) return -1;
  if (*hash == nullptr && (*hash = KVLIBSzHashAlloc(0)) == nullptr) return -1;
  return NoThrow(-1, [&] {
    (*hash)->Set(key, value);
    return 0;
  });
}

KVLIB_EXPORT const char *KVLIBSzHashGetValue(PKVSZHASH hash, const char *key) {
  if (hash == nullptr || key == nullptr) return nullptr;
  const _KVSZHASH::Pair *pair = hash->Find(key);
  // The hash owns this string; setting the key again, adding pairs or clearing may invalidate it.
  return pair != nullptr ? pair->value.c_str() : nullptr;
}

KVLIB_EXPORT int KVLIBSzHashEnumKey(PKVSZHASH hash, PKVSZLIST *list) {
  if (hash == nullptr || list == nullptr) return -1;
  for (const auto &pair : hash->pairs) {
    // On failure, the keys already pushed stay in the list.
    if (KVLIBSzListPush(list, pair.key.data()) != 0) return -1;
  }
  return static_cast<int>(hash->pairs.size());
}

}  // extern "C"
