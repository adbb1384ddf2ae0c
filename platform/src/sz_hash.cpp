// SPDX-License-Identifier: LGPL-2.1-or-later
// The string hash: unique keys, values of its own, insertion order kept.
#include <string.h>

#include <algorithm>
#include <string_view>

#include "base/no_throw.h"
#include "kovacore.h"
#include "sz_hash_internal.h"

using kovaha::NoThrow;

namespace {

constexpr size_t kMinSlots = 16;
// Room for the keys and values of this many pairs is taken at once.
constexpr size_t kBytesPerPair = 32;

uint64_t Load8(const char *p) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

uint64_t Load4(const char *p) {
  uint32_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

// The keys are short names: eight bytes at a time, each word mixed in with one multiply,
// the last word and a short key read as overlapping fixed-size loads rather than byte by
// byte, costs a fraction of a general-purpose string hash. The final mix brings the high
// bits down, as the index takes the low ones.
size_t HashOf(std::string_view key) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  const auto mix = [](uint64_t h, uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 32);
  };
  const char *p = key.data();
  size_t left = key.size();
  uint64_t h = (left + 1) * kMultiplier;
  if (left >= 8) {
    for (; left > 8; p += 8, left -= 8) h = mix(h, Load8(p));
    h = mix(h, Load8(p + left - 8));
  } else if (left >= 4) {
    h = mix(h, Load4(p) << 32 | Load4(p + left - 4));
  } else if (left > 0) {
    const auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
    h = mix(h, byte(0) | byte(left / 2) << 8 | byte(left - 1) << 16);
  }
  h *= 0xbf58476d1ce4e5b9ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

size_t SlotsFor(size_t pairs) {
  size_t slots = kMinSlots;
  while (slots < pairs * 2) slots *= 2;
  return slots;
}

}  // namespace

_KVSZHASH::_KVSZHASH(size_t capacity)
    : slots_(SlotsFor(capacity)), blockSize_(std::max<size_t>(capacity, 16) * kBytesPerPair) {
  pairs.reserve(capacity);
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

void _KVSZHASH::GrowIndexTo(size_t size) {
  std::vector<uint32_t> slots(size, 0);
  slots_.swap(slots);
  // Keys are unique: each goes to the first free slot from its hash.
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < pairs.size(); ++i) {
    size_t slot = pairs[i].hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(i + 1);
  }
}

void _KVSZHASH::Reserve(size_t more) {
  const size_t total = pairs.size() + more;
  if (SlotsFor(total) > slots_.size()) GrowIndexTo(SlotsFor(total));
  pairs.reserve(total);
}

char *_KVSZHASH::Copy(std::string_view bytes, size_t room) {
  if (blockLeft_ < room) {
    const size_t size = std::max(blockSize_, room);
    // Not zeroed: every byte handed out is written before it is read.
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    blockFree_ = blocks_.back().get();
    blockLeft_ = size;
  }
  char *copy = blockFree_;
  memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  blockFree_ += room;
  blockLeft_ -= room;
  return copy;
}

size_t _KVSZHASH::Add(std::string_view key, std::string_view value, size_t room, size_t hash, size_t slot) {
  if ((pairs.size() + 1) * 2 > slots_.size()) {
    GrowIndexTo(slots_.size() * 2);
    slot = SlotOf(key, hash);
  }
  pairs.push_back(Pair{key, value, room, hash});
  slots_[slot] = static_cast<uint32_t>(pairs.size());
  return pairs.size() - 1;
}

size_t _KVSZHASH::Place(std::string_view key, std::string_view value, bool *added) {
  const size_t hash = HashOf(key);
  const size_t slot = SlotOf(key, hash);
  *added = slots_[slot] == 0;
  if (!*added) return slots_[slot] - 1;
  // Both copies before the pair: if one fails, nothing points at it.
  const std::string_view keyCopy(Copy(key, key.size() + 1), key.size());
  const std::string_view valueCopy(Copy(value, value.size() + 1), value.size());
  return Add(keyCopy, valueCopy, value.size() + 1, hash, slot);
}

size_t _KVSZHASH::PlaceKept(std::string_view key, std::string_view value, bool *added) {
  const size_t hash = HashOf(key);
  const size_t slot = SlotOf(key, hash);
  *added = slots_[slot] == 0;
  if (!*added) return slots_[slot] - 1;
  return Add(key, value, value.size() + 1, hash, slot);
}

void _KVSZHASH::SetValue(size_t at, std::string_view value) {
  Pair &pair = pairs[at];
  if (value.size() < pair.room) {
    // The value may be this pair's own, or part of it.
    char *place = const_cast<char *>(pair.value.data());
    memmove(place, value.data(), value.size());
    place[value.size()] = '\0';
    pair.value = std::string_view(place, value.size());
    return;
  }
  // Twice the room each time it runs out: a value that keeps growing costs a bounded
  // multiple of its size, not a copy per change.
  const size_t room = std::max(value.size() + 1, pair.room * 2);
  pair.value = std::string_view(Copy(value, room), value.size());
  pair.room = room;
}

size_t _KVSZHASH::Set(std::string_view key, std::string_view value) {
  bool added;
  const size_t at = Place(key, value, &added);
  if (!added) SetValue(at, value);
  return at;
}

std::string *_KVSZHASH::KeepText(std::string text) {
  texts_.push_back(std::make_unique<std::string>(std::move(text)));
  return texts_.back().get();
}

void _KVSZHASH::ForgetLastText() { texts_.pop_back(); }

void _KVSZHASH::Clear() {
  pairs.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  blocks_.clear();
  blockFree_ = nullptr;
  blockLeft_ = 0;
  texts_.clear();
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
  return pair != nullptr ? pair->value.data() : nullptr;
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
