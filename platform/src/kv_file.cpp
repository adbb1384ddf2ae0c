// SPDX-License-Identifier: LGPL-2.1-or-later
// Key/value files: reading pairs, and setting keys by rewriting the file line by line.
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/no_throw.h"
#include "file_rewrite.h"
#include "kovacore.h"
#include "kv_document.h"
#include "sz_hash_internal.h"

using kovacore::FindKvValue;
using kovacore::FormatKvLine;
using kovacore::KvDocument;
using kovacore::KvKeyedLine;
using kovacore::KvPair;
using kovacore::ReadFileText;
using kovacore::RewriteFile;
using kovaha::NoThrow;

namespace {

// The lines of every pair of hash; false (errno EINVAL) when one cannot be stored.
bool PairLines(const _KVSZHASH &hash, const char *format, std::vector<KvKeyedLine> *edits) {
  edits->reserve(hash.pairs.size());
  for (const auto &pair : hash.pairs) {
    std::string line;
    if (!FormatKvLine(format, pair.key.data(), pair.value.data(), &line)) {
      errno = EINVAL;
      return false;
    }
    edits->push_back({pair.key, std::move(line)});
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
    auto value = FindKvValue(text, key);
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
      kovacore::SetKvLine(&content, key, line);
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
    std::vector<KvKeyedLine> edits;
    if (!PairLines(*hash, format, &edits)) return -1;
    int rc = RewriteFile(file, [&](std::string &content) {
      KvDocument doc(content);
      doc.Set(std::move(edits));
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
    int found = 0;
    for (int i = 0; i < list->nCount; ++i) {
      const char *key = list->ppItems[i];
      auto value = FindKvValue(text, key, sep);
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
    std::string read;
    if (!ReadFileText(file, &read)) return -1;
    const size_t lines = static_cast<size_t>(std::count(read.begin(), read.end(), '\n')) + 1;
    // One index and one array for the whole file, sized from its lines at once. A hash made
    // here goes again when the file held no pair: the caller's stays null, as it came.
    const bool made = *hash == nullptr;
    if (made) *hash = new _KVSZHASH(lines);
    _KVSZHASH &pairs = **hash;
    pairs.Reserve(lines);
    // The pairs view the hash's own copy of the text: each key and value is terminated in
    // place (at the separator or a blank after the key, at the closing quote or the line end
    // after the value), so the text itself gives the strings. Nothing of it is read after
    // its line is parsed.
    std::string &text = *pairs.KeepText(std::move(read));
    char *const base = text.data();
    // The first line of a key is the one readers see; later duplicates do not count. A pair
    // this file added is this file's; one the hash held before is marked once a line of this
    // file gave it its value.
    const size_t before = pairs.pairs.size();
    // Almost no file holds a NUL byte: one look at the whole text spares one per pair.
    const bool hasNul = memchr(text.data(), '\0', text.size()) != nullptr;
    std::vector<uint8_t> seen(before, 0);
    bool viewed = false;
    int found = 0;
    kovacore::ForEachKvPair(text, kovacore::kKvSeparator, [&](const KvPair &pair) {
      // Keys are C strings: one holding a NUL byte is no key any caller can name, and cut
      // there it would pass for another ("host0\0x" for "host0"). The single-key reader
      // never matches such a line; neither does this one.
      if (hasNul && pair.key.find('\0') != std::string_view::npos) return true;
      const std::string_view value = hasNul ? pair.value.substr(0, pair.value.find('\0')) : pair.value;
      base[pair.key.data() + pair.key.size() - base] = '\0';
      base[value.data() + value.size() - base] = '\0';
      bool added;
      const size_t at = pairs.PlaceKept(pair.key, value, &added);
      if (added) {
        viewed = true;
      } else {
        if (at >= before || seen[at]) return true;
        seen[at] = 1;
        pairs.SetValue(at, value);
      }
      ++found;
      return true;
    });
    if (!viewed) pairs.ForgetLastText();
    if (made && found == 0) {
      KVLIBSzHashFree(*hash);
      *hash = nullptr;
    }
    return found;
  });
}

KVLIB_EXPORT int KVLIBFileCheckKeyValue(const char *file, const char *key, const char *value, int /*flags*/) {
  if (file == nullptr || key == nullptr || value == nullptr) return -1;
  return NoThrow(-1, [&] {
    std::string text;
    if (!ReadFileText(file, &text)) return -1;
    auto stored = FindKvValue(text, key);
    return stored && *stored == value ? 1 : 0;
  });
}

}  // extern "C"
