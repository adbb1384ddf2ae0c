// SPDX-License-Identifier: LGPL-2.1-or-later
// Printing a verb's result: one JSON document with --json, else key=value lines built from
// the same document, so the two forms always carry the same keys.
#include "run/output.h"

#include <cstdio>
#include <string>

#include "run/invocation.h"
#include "run/outcome.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// A key is a name without blanks or separators even when it comes from outside (the sync
// daemon names its items): anything else becomes '_'.
std::string TextKey(const std::string &name) {
  std::string key;
  for (unsigned char c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    key += plain ? static_cast<char>(c) : '_';
  }
  return key;
}

}  // namespace

std::string TextValue(const std::string &value) {
  std::string out;
  for (unsigned char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

namespace {

void PrintLines(const std::string &key, const nlohmann::ordered_json &value) {
  // An empty list or group keeps its key ("resources.SERV=": runs nowhere), as null does.
  if ((value.is_object() || value.is_array()) && value.empty() && !key.empty()) {
    std::printf("%s=\n", key.c_str());
  } else if (value.is_object()) {
    for (const auto &member : value.items())
      PrintLines(key.empty() ? TextKey(member.key()) : key + "." + TextKey(member.key()), member.value());
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) PrintLines(key + "." + std::to_string(i), value[i]);
  } else if (value.is_string()) {
    std::printf("%s=%s\n", key.c_str(), TextValue(value.get<std::string>()).c_str());
  } else if (value.is_null()) {
    std::printf("%s=\n", key.c_str());
  } else {
    std::printf("%s=%s\n", key.c_str(), value.dump().c_str());
  }
}

}  // namespace

int Print(const Invocation &inv, const nlohmann::ordered_json &result) {
  if (inv.json) {
    // Bytes that are not UTF-8 (a value is whatever a file held) become U+FFFD, so the
    // document stays valid JSON.
    std::printf("%s\n", result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    PrintLines("", result);
  }
  NotePrinted();
  return kExitOk;
}

int Answer(const Invocation &inv, const char *key, int yes) {
  Print(inv, {{key, yes == 1}});
  return yes == 1 ? kExitOk : kExitNo;
}

}  // namespace kovahactl
