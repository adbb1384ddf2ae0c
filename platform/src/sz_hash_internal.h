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
// open-addressing index of their positions. Keys and values are terminated strings that
// never move: a pair read from a file views the hash's own copy of the file's text, and a
// key or value set from elsewhere is copied into blocks of room taken many pairs at once.
// So neither the pairs nor the index hold an allocation per pair, and a whole file's pairs
// go in without one per line.
struct _KVSZHASH {
  struct Pair {
    std::string_view key;    // key.data() is a terminated C string
    std::string_view value;  // value.data() is a terminated C string
    size_t room;             // bytes at value.data() a later value may take, terminator included
    size_t hash;             // of key, kept so that growing the index hashes nothing again
  };

  // capacity: the number of pairs to make room for at once.
  explicit _KVSZHASH(size_t capacity);

  // The pair of key, or nullptr.
  Pair *Find(std::string_view key);
  // The position of key's pair; when key is new, the pair is added at the end with a copy
  // of value (*added then true). An existing pair keeps its value.
  size_t Place(std::string_view key, std::string_view value, bool *added);
  // Place for a key and a value that are terminated views into text this hash keeps (see
  // KeepText): nothing is copied.
  size_t PlaceKept(std::string_view key, std::string_view value, bool *added);
  // Gives key the value, adding the pair at the end when key is new; its position.
  size_t Set(std::string_view key, std::string_view value);
  // Gives the pair at position at the value: in place when it fits, else copied.
  void SetValue(size_t at, std::string_view value);
  // Makes room for this many further pairs, so that adding them grows nothing.
  void Reserve(size_t more);
  // Keeps text for as long as the pairs may view it, and answers where it now is; the text
  // kept last is let go again with ForgetLastText when no pair came to view it.
  std::string *KeepText(std::string text);
  void ForgetLastText();
  void Clear();

  std::vector<Pair> pairs;

 private:
  // The index slot holding key, or the empty slot where it would go.
  size_t SlotOf(std::string_view key, size_t hash) const;
  void GrowIndexTo(size_t slots);
  size_t Add(std::string_view key, std::string_view value, size_t room, size_t hash, size_t slot);
  // A copy of bytes, terminated, in room bytes taken from the blocks (room > bytes.size()).
  char *Copy(std::string_view bytes, size_t room);

  // Each slot holds a pair's position + 1, or 0 when empty; a power of two in size, kept at
  // most half full.
  std::vector<uint32_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char *blockFree_ = nullptr;
  size_t blockLeft_ = 0;
  size_t blockSize_;
  // Each text apart, so that keeping another moves none.
  std::vector<std::unique_ptr<std::string>> texts_;
};

#endif
