// SPDX-License-Identifier: LGPL-2.1-or-later
// Named sections in key/value files: a line "[Name]", the section's pairs, an empty line.
// A section runs from its header to the first empty line, the next header or the end of
// the file, so lines written after it by hand (separated by an empty line) survive a
// rewrite of the section.
#include <errno.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/no_throw.h"
#include "file_rewrite.h"
#include "kovacore.h"
#include "kv_document.h"
#include "sz_hash_internal.h"

using kovacore::FormatKvLine;
using kovacore::KvDocument;
using kovacore::RewriteFile;
using kovaha::NoThrow;

namespace {

std::string_view Trimmed(std::string_view line) {
  const char *space = " \t\r\n";
  size_t begin = line.find_first_not_of(space);
  if (begin == std::string_view::npos) return std::string_view();
  return line.substr(begin, line.find_last_not_of(space) - begin + 1);
}

// The lines of the section: header, pairs, closing empty line. False when a pair cannot be stored.
bool SectionLines(const char *name, const _KVSZHASH &hash, const char *format, std::vector<std::string> *lines) {
  lines->push_back(std::string("[") + name + "]\n");
  for (const auto &pair : hash.pairs) {
    std::string line;
    if (!FormatKvLine(format, pair.key.data(), pair.value.data(), &line)) return false;
    lines->push_back(std::move(line));
  }
  lines->push_back("\n");
  return true;
}

// Replaces the section headed by header in lines, or appends it.
void PutSection(std::vector<std::string> &lines, std::string_view header, std::vector<std::string> section) {
  size_t begin = 0;
  while (begin < lines.size() && Trimmed(lines[begin]) != header) ++begin;
  size_t end = begin < lines.size() ? begin + 1 : begin;
  while (end < lines.size()) {
    std::string_view line = Trimmed(lines[end]);
    if (!line.empty() && line.front() == '[') break;
    ++end;
    if (line.empty()) break;
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin), lines.begin() + static_cast<std::ptrdiff_t>(end));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(begin), std::make_move_iterator(section.begin()),
               std::make_move_iterator(section.end()));
}

}  // namespace

extern "C" {

KVLIB_EXPORT int KVLIBFileAddSection(const char *file, const char *name, PKVSZHASH hash, const char *format) {
  if (file == nullptr || name == nullptr || name[0] == '\0' || strpbrk(name, "\r\n") != nullptr || hash == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return NoThrow(-1, [&] {
    std::vector<std::string> section;
    if (!SectionLines(name, *hash, format, &section)) {
      errno = EINVAL;
      return -1;
    }
    std::string header = std::string("[") + name + "]";
    return RewriteFile(file, [&](std::string &content) {
      KvDocument doc(content);
      PutSection(doc.lines(), header, std::move(section));
      content = doc.Text();
      return true;
    });
  });
}

}  // extern "C"
