// SPDX-License-Identifier: LGPL-2.1-or-later
// A key/value file as a list of lines, for reading its pairs and for changing single
// lines while every other line (comments, blank lines, sections) stays as it was.
#ifndef KOVACORE_KV_DOCUMENT_H
#define KOVACORE_KV_DOCUMENT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovacore {

// The separator of key and value in every file this library writes.
inline constexpr char kKvSeparator[] = "=";

struct KvPair {
  std::string_view key;
  std::string_view value;
};

// Parses one line as a pair: the key ends at the first character of separators and loses
// the blanks around it; the value runs to the line end, and a value in double quotes
// loses them. False for blank lines, comments ("#"), section headers ("[") and lines
// with no separator or an empty key.
bool ParseKvLine(std::string_view line, const char *separators, KvPair *pair);

// Calls visit(pair) for every line of text that holds a pair, in order, until visit
// returns false. The pairs view text; nothing is copied.
template <typename Visit>
void ForEachKvPair(std::string_view text, const char *separators, Visit visit) {
  KvPair pair;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t len = end == std::string_view::npos ? text.size() : end + 1;
    if (ParseKvLine(text.substr(0, len), separators, &pair) && !visit(pair)) return;
    text.remove_prefix(len);
  }
}

// The first line of text holding a key: where it begins and ends (its line end included)
// and its value.
struct KvLine {
  size_t begin;
  size_t end;
  std::string_view value;
};

// The first line of text holding key, or nothing.
std::optional<KvLine> FindKvLine(std::string_view text, std::string_view key, const char *separators = kKvSeparator);

// The value of the first line of text holding key, or nothing.
std::optional<std::string_view> FindKvValue(std::string_view text, std::string_view key,
                                            const char *separators = kKvSeparator);

// What KvDocument::Set does for one edit, in place on the text without splitting it into
// lines: the first line holding key becomes line, or line is appended; the last line gets
// a line end if it lacks one.
void SetKvLine(std::string *text, std::string_view key, std::string_view line);

// printf(format, key, value) into *line, a line end added when the format has none;
// format NULL gives "key=value\n". False when the pair would not read back as the same
// pair or the format cannot be applied: an empty key; a key holding the separator or a
// line break, beginning with "#" or "[" (a comment or a section header) or with a blank at
// either end (readers drop those); a value holding a line break; a format with any
// conversion but "%%" and at most two "%s" (no "%n", nothing reading other arguments).
bool FormatKvLine(const char *format, const char *key, const char *value, std::string *line);

// A line to put in place of a key's line.
struct KvKeyedLine {
  std::string_view key;
  std::string line;
};

class KvDocument {
 public:
  // Splits text into lines; each keeps its line end (the last gets one if it lacks it).
  explicit KvDocument(std::string_view text);

  std::string Text() const;

  // For each edit (of distinct keys): replaces the first line holding its key with its
  // line, or appends the line; appended lines keep the edits' order. One pass over the
  // lines whatever the number of edits.
  void Set(std::vector<KvKeyedLine> edits);

  std::vector<std::string> &lines() { return lines_; }
  const std::vector<std::string> &lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kovacore

#endif
