// SPDX-License-Identifier: LGPL-2.1-or-later
// The string hash's layout, shared by the sources that walk its pairs in order.
#ifndef KOVACORE_SZ_HASH_INTERNAL_H
#define KOVACORE_SZ_HASH_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kovacore.h"

// Pairs in insertion order (callers enumerate and write them in that order), with an
// open-addressing index of their positions. A key is copied once, terminated, into blocks
// that never move, so neither the pairs nor the index hold an allocation per key, and a
// whole file's pairs go in without one per line.
struct _KVSZHASH {
  struct Pair {
    std::string_view key;  // key.data() is a terminated C string
    std::string value;
    size_t hash;  // of key, kept so that growing the index hashes nothing again
  };

  // capacity: the number of pairs to make room for at once.
  explicit _KVSZHASH(size_t capacity);

  // The pair of key, or nullptr.
  Pair *Find(std::string_view key);
  // The position of key's pair; when key is new, the pair is added at the end with value
  // (*added then true). An existing pair keeps its value.
  size_t Place(std::string_view key, std::string_view value, bool *added);
  // Gives key the value, adding the pair at the end when key is new; its position.
  size_t Set(std::string_view key, std::string_view value);
  void Clear();

  std::vector<Pair> pairs;

 private:
  // The index slot holding key, or the empty slot where it would go.
  size_t SlotOf(std::string_view key, size_t hash) const;
  void Grow();
  std::string_view CopyKey(std::string_view key);

  // Each slot holds a pair's position + 1, or 0 when empty; a power of two in size, kept at
  // most half full.
  std::vector<uint32_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char *blockFree_ = nullptr;
  size_t blockLeft_ = 0;
  size_t blockSize_;
};

#endif
