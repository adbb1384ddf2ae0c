#include "kv_document.h"

#include <stdio.h>
#include <string.h>

namespace kovacore {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsStorablePair(const char *key, const char *value) {
  return key[0] != '\0' && strpbrk(key, "=\r\n") == nullptr && strpbrk(value, "\r\n") == nullptr;
}

}  // namespace

bool ParseKvLine(std::string_view line, const char *separators, KvPair *pair) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string_view lead = TrimBlanks(line);
  if (lead.empty() || lead.front() == '#' || lead.front() == '[') return false;
  size_t sep = line.find_first_of(separators);
  if (sep == std::string_view::npos) return false;
  std::string_view key = TrimBlanks(line.substr(0, sep));
  if (key.empty()) return false;
  std::string_view value = line.substr(sep + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  pair->key = key;
  pair->value = value;
  return true;
}

bool FormatKvLine(const char *format, const char *key, const char *value, std::string *line) {
  if (!IsStorablePair(key, value)) return false;
  if (format == nullptr) format = "%s=%s\n";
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

std::optional<std::string_view> KvDocument::Get(std::string_view key, const char *separators) const {
  KvPair pair;
  for (const auto &line : lines_) {
    if (ParseKvLine(line, separators, &pair) && pair.key == key) return pair.value;
  }
  return std::nullopt;
}

void KvDocument::Set(std::string_view key, std::string line) {
  KvPair pair;
  for (auto &existing : lines_) {
    if (ParseKvLine(existing, kKvSeparator, &pair) && pair.key == key) {
      existing = std::move(line);
      return;
    }
  }
  lines_.push_back(std::move(line));
}

}  // namespace kovacore
