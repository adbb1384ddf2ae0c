// The string hash: unique keys, copied values, insertion order kept.
#include <algorithm>
#include <string_view>

#include "c_boundary.h"
#include "kovacore.h"
#include "sz_hash_internal.h"

using kovacore::NoThrow;

extern "C" {

KVLIB_EXPORT PKVSZHASH KVLIBSzHashAlloc(int capacity) {
  return NoThrow<PKVSZHASH>(nullptr, [&] {
    auto *hash = new _KVSZHASH;
    // The capacity is only a hint; a silly one must not make the allocation fail.
    hash->pairs.reserve(static_cast<size_t>(std::clamp(capacity, 0, 4096)));
    return hash;
  });
}

KVLIB_EXPORT void KVLIBSzHashFree(PKVSZHASH hash) { delete hash; }

KVLIB_EXPORT void KVLIBHashRemoveAll(PKVSZHASH hash) {
  if (hash == nullptr) return;
  hash->pairs.clear();
  hash->index.clear();
}

KVLIB_EXPORT int KVLIBSzHashSetValue(PKVSZHASH *hash, const char *key, const char *value) {
  if (hash == nullptr || key == nullptr || value == nullptr) return -1;
  if (*hash == nullptr && (*hash = KVLIBSzHashAlloc(0)) == nullptr) return -1;
  return NoThrow(-1, [&] {
    PKVSZHASH h = *hash;
    auto found = h->index.find(std::string_view(key));
    if (found != h->index.end()) {
      h->pairs[found->second].second = value;
      return 0;
    }
    h->pairs.emplace_back(key, value);
    try {
      h->index.emplace(key, h->pairs.size() - 1);
    } catch (...) {
      h->pairs.pop_back();
      throw;
    }
    return 0;
  });
}

KVLIB_EXPORT const char *KVLIBSzHashGetValue(PKVSZHASH hash, const char *key) {
  if (hash == nullptr || key == nullptr) return nullptr;
  auto found = hash->index.find(std::string_view(key));
  return found != hash->index.end() ? hash->pairs[found->second].second.c_str() : nullptr;
}

KVLIB_EXPORT int KVLIBSzHashEnumKey(PKVSZHASH hash, PKVSZLIST *list) {
  if (hash == nullptr || list == nullptr) return -1;
  for (const auto &pair : hash->pairs) {
    if (KVLIBSzListPush(list, pair.first.c_str()) != 0) return -1;
  }
  return static_cast<int>(hash->pairs.size());
}

}  // extern "C"
