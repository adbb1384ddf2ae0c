// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kv_document.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>

namespace kovacore {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a key written as the start of a line reads back as itself (see ParseKvLine).
bool IsStorableKey(const char *key) {
  const size_t len = strlen(key);
  return len > 0 && key[0] != '#' && key[0] != '[' && !IsBlank(key[0]) && !IsBlank(key[len - 1]) &&
         strpbrk(key, "=\r\n") == nullptr;
}

bool IsStorablePair(const char *key, const char *value) {
  return IsStorableKey(key) && strpbrk(value, "\r\n") == nullptr;
}

// Whether format may be given the key and the value, and nothing else: its conversions
// are "%%" and at most two "%s" (with flags "-" or "0", a width and a precision written
// out), so none can write through a pointer (%n), read an argument that is not there or
// take one as another type.
bool IsPairFormat(const char *format) {
  int strings = 0;
  for (const char *p = strchr(format, '%'); p != nullptr; p = strchr(p, '%')) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    p += strspn(p, "-0");
    p += strspn(p, "0123456789");
    if (*p == '.') p += 1 + strspn(p + 1, "0123456789");
    if (*p != 's' || ++strings > 2) return false;
  }
  return true;
}

}  // namespace

bool ParseKvLine(std::string_view line, const char *separators, KvPair *pair) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string_view lead = TrimBlanks(line);
  if (lead.empty() || lead.front() == '#' || lead.front() == '[') return false;
  // One separator (the usual "=") is found with one scan, not one lookup per character.
  size_t sep =
      separators[0] != '\0' && separators[1] == '\0' ? line.find(separators[0]) : line.find_first_of(separators);
  if (sep == std::string_view::npos) return false;
  std::string_view key = TrimBlanks(line.substr(0, sep));
  if (key.empty()) return false;
  std::string_view value = line.substr(sep + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  pair->key = key;
  pair->value = value;
  return true;
}

std::optional<KvLine> FindKvLine(std::string_view text, std::string_view key, const char *separators) {
  // Only a line holding the key's text can hold the key: parse those lines alone, in order.
  // memmem finds the text in one pass where a search by first character stops at each.
  const auto find = [&](size_t from) {
    const void *at = memmem(text.data() + from, text.size() - from, key.data(), key.size());
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char *>(at) - text.data());
  };
  for (size_t at = key.empty() ? std::string_view::npos : find(0); at != std::string_view::npos; at = find(at)) {
    const size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    KvPair pair;
    if (ParseKvLine(text.substr(begin, next - begin), separators, &pair) && pair.key == key)
      return KvLine{begin, next, pair.value};
    at = next;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindKvValue(std::string_view text, std::string_view key, const char *separators) {
  auto line = FindKvLine(text, key, separators);
  if (!line) return std::nullopt;
  return line->value;
}

void SetKvLine(std::string *text, std::string_view key, std::string_view line) {
  if (!text->empty() && text->back() != '\n') *text += '\n';
  auto found = FindKvLine(*text, key);
  if (found)
    text->replace(found->begin, found->end - found->begin, line);
  else
    text->append(line);
}

bool FormatKvLine(const char *format, const char *key, const char *value, std::string *line) {
  if (!IsStorablePair(key, value)) return false;
  if (format == nullptr) format = "%s=%s\n";
  if (!IsPairFormat(format)) return false;
  int len = snprintf(nullptr, 0, format, key, value);
  if (len < 0) return false;
  line->assign(static_cast<size_t>(len), '\0');
  snprintf(&(*line)[0], line->size() + 1, format, key, value);
  if (line->empty() || line->back() != '\n') *line += '\n';
  return true;
}

KvDocument::KvDocument(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t len = end == std::string_view::npos ? text.size() : end + 1;
    lines_.emplace_back(text.substr(0, len));
    if (lines_.back().back() != '\n') lines_.back() += '\n';
    text.remove_prefix(len);
  }
}

std::string KvDocument::Text() const {
  std::string text;
  for (const auto &line : lines_) text += line;
  return text;
}

void KvDocument::Set(std::vector<KvKeyedLine> edits) {
  // Each edit's index by key, until its line is placed.
  std::unordered_map<std::string_view, size_t> pending;
  pending.reserve(edits.size());
  for (size_t i = 0; i < edits.size(); ++i) pending.emplace(edits[i].key, i);
  std::vector<bool> placed(edits.size(), false);
  KvPair pair;
  for (auto &existing : lines_) {
    if (pending.empty()) break;
    if (!ParseKvLine(existing, kKvSeparator, &pair)) continue;
    auto found = pending.find(pair.key);
    if (found == pending.end()) continue;
    const size_t i = found->second;
    pending.erase(found);
    existing = std::move(edits[i].line);
    placed[i] = true;
  }
  for (size_t i = 0; i < edits.size(); ++i) {
    if (!placed[i]) lines_.push_back(std::move(edits[i].line));
  }
}

}  // namespace kovacore
