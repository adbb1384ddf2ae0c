// The string hash's layout, shared by the sources that walk its pairs in order.
#ifndef KOVACORE_SZ_HASH_INTERNAL_H
#define KOVACORE_SZ_HASH_INTERNAL_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kovacore.h"

// Pairs in insertion order (callers enumerate and write them in that order), with an
// index by key; lookups by C string need no allocation (std::less<>).
struct _KVSZHASH {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::map<std::string, size_t, std::less<>> index;
};

#endif
