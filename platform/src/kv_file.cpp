// Key/value files: reading pairs, and setting keys by rewriting the file line by line.
#include <errno.h>
#include <string.h>

#include <set>
#include <string>
#include <string_view>

#include "c_boundary.h"
#include "file_rewrite.h"
#include "kovacore.h"
#include "kv_document.h"
#include "sz_hash_internal.h"

using kovacore::FormatKvLine;
using kovacore::KvDocument;
using kovacore::KvPair;
using kovacore::NoThrow;
using kovacore::ParseKvLine;
using kovacore::ReadFileText;
using kovacore::RewriteFile;

namespace {

// Sets every pair of hash in the document; false (errno EINVAL) when one cannot be stored.
bool SetPairs(KvDocument &doc, const _KVSZHASH &hash, const char *format) {
  for (const auto &[key, value] : hash.pairs) {
    std::string line;
    if (!FormatKvLine(format, key.c_str(), value.c_str(), &line)) {
      errno = EINVAL;
      return false;
    }
    doc.Set(key, std::move(line));
  }
  return true;
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBFileGetKeyValue(const char *file, const char *key, char *buf, int size, int /*flags*/) {
  if (file == nullptr || key == nullptr || buf == nullptr || size <= 0) return -1;
  return NoThrow(-1, [&] {
    std::string text;
    if (!ReadFileText(file, &text)) return -1;
    KvDocument doc(text);
    auto value = doc.Get(key);
    if (!value) return 0;
    size_t len = value->size() < static_cast<size_t>(size) ? value->size() : static_cast<size_t>(size) - 1;
    memcpy(buf, value->data(), len);
    buf[len] = '\0';
    return 1;
  });
}

KVLIB_EXPORT int KVLIBFileSetKeyValue(const char *file, const char *key, const char *value, const char *format) {
  if (file == nullptr || key == nullptr || value == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return NoThrow(-1, [&] {
    std::string line;
    if (!FormatKvLine(format, key, value, &line)) {
      errno = EINVAL;
      return -1;
    }
    int rc = RewriteFile(file, [&](std::string &content) {
      KvDocument doc(content);
      doc.Set(key, std::move(line));
      content = doc.Text();
      return true;
    });
    return rc == 0 ? 1 : -1;
  });
}

KVLIB_EXPORT int KVLIBFileSetKeys(const char *file, PKVSZHASH hash, int /*flags*/, const char *format) {
  if (file == nullptr || hash == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (hash->pairs.empty()) return 0;
  return NoThrow(-1, [&] {
    int rc = RewriteFile(file, [&](std::string &content) {
      KvDocument doc(content);
      if (!SetPairs(doc, *hash, format)) return false;
      content = doc.Text();
      return true;
    });
    return rc == 0 ? static_cast<int>(hash->pairs.size()) : -1;
  });
}

KVLIB_EXPORT int KVLIBFileGetKeys(const char *file, PKVSZLIST list, PKVSZHASH *hash, const char *sep) {
  if (file == nullptr || list == nullptr || hash == nullptr) return -1;
  if (sep == nullptr || sep[0] == '\0') sep = kovacore::kKvSeparator;
  return NoThrow(-1, [&] {
    std::string text;
    if (!ReadFileText(file, &text)) return -1;
    KvDocument doc(text);
    int found = 0;
    for (int i = 0; i < list->nCount; ++i) {
      const char *key = list->ppItems[i];
      auto value = doc.Get(key, sep);
      if (!value) continue;
      if (KVLIBSzHashSetValue(hash, key, std::string(*value).c_str()) != 0) return -1;
      found = 1;
    }
    return found;
  });
}

KVLIB_EXPORT int KVLIBFileGetPair(const char *file, PKVSZHASH *hash) {
  if (file == nullptr || hash == nullptr) return -1;
  return NoThrow(-1, [&] {
    std::string text;
    if (!ReadFileText(file, &text)) return -1;
    KvDocument doc(text);
    std::set<std::string_view> seen;
    KvPair pair;
    for (const auto &line : doc.lines()) {
      // The first line of a key is the one readers see; later duplicates do not count.
      if (!ParseKvLine(line, kovacore::kKvSeparator, &pair) || !seen.insert(pair.key).second) continue;
      if (KVLIBSzHashSetValue(hash, std::string(pair.key).c_str(), std::string(pair.value).c_str()) != 0) return -1;
    }
    return static_cast<int>(seen.size());
  });
}

KVLIB_EXPORT int KVLIBFileCheckKeyValue(const char *file, const char *key, const char *value, int /*flags*/) {
  if (file == nullptr || key == nullptr || value == nullptr) return -1;
  return NoThrow(-1, [&] {
    std::string text;
    if (!ReadFileText(file, &text)) return -1;
    KvDocument doc(text);
    auto stored = doc.Get(key);
    return stored && *stored == value ? 1 : 0;
  });
}

}  // extern "C"
