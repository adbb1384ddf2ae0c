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

// printf(format, key, value) into *line, a line end added when the format has none;
// format NULL gives "key=value\n". False when the pair would not read back as the same
// pair (an empty key, a key holding the separator or a line break, a value holding a line
// break) or the format cannot be applied.
bool FormatKvLine(const char *format, const char *key, const char *value, std::string *line);

class KvDocument {
 public:
  // Splits text into lines; each keeps its line end (the last gets one if it lacks it).
  explicit KvDocument(std::string_view text);

  std::string Text() const;

  // The value of the first line holding key, or nothing.
  std::optional<std::string_view> Get(std::string_view key, const char *separators = kKvSeparator) const;

  // Replaces the first line holding key with line, or appends line.
  void Set(std::string_view key, std::string line);

  std::vector<std::string> &lines() { return lines_; }
  const std::vector<std::string> &lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kovacore

#endif
