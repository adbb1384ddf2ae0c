// SPDX-License-Identifier: LGPL-2.1-or-later
// What the harness and the fake tool program share: where the fake's files lie in a sandbox
// and the one record format of its scripts and of the call log.
//
// A record is a line: a key, then any number of fields, each written " <length>:<bytes>",
// then "\n"; so fields may hold any bytes, newlines included.
//
// Under <root>/.kovaha-harness/ lie: "lock" (flock'ed around every read and write below),
// "calls" (the call log), "inherited" (a record "inherited" FIXED-PATH "FD -> TARGET"... for
// every run that was started holding a descriptor above 2; kept apart from the call log,
// which tests may clear), and per tool, named by ToolKey of its fixed path, "<key>.script"
// (its responses) and "<key>.count" (how many times it ran).
//
// Script records: "capture" INDEX (every call: keep the file named by argv[INDEX]), then per
// response "step" TIMES followed by its parts: "out" TEXT, "err" TEXT, "write" PATH CONTENT
// MODE(octal), "remove" PATH, "logreq" ANSWER-PATH CONTENT, "setenv" NAME=VALUE, "exec" PROGRAM [ARGV0 ARGS...] (when
// the argument prefix is empty the call's own argv is used, else the prefix followed by the call's argv[1..]), "signal"
// N, "exit" N. Paths in scripts are real (sandboxed) paths. Call log records: "call" FIXED-PATH, "argv" ARGS..., "env"
// ENTRIES..., then "file" PATH CONTENT or "nofile" PATH per capture, then "end". A captured argument that is a peer
// message's file reference ("-fIlE-:" PATH) captures PATH.
#ifndef KOVAHA_TESTS_HARNESS_FAKE_TOOL_FORMAT_H
#define KOVAHA_TESTS_HARNESS_FAKE_TOOL_FORMAT_H

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>

#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace kovaha::test::fake {

// The fake's own folder, directly under the sandbox root.
inline constexpr char kStateDir[] = "/.kovaha-harness";

// How a peer message refers to a file instead of carrying its text.
inline constexpr char kFileReference[] = "-fIlE-:";

struct Record {
  std::string key;
  std::vector<std::string> fields;
};

inline std::string Encode(const std::string &key, const std::vector<std::string> &fields) {
  std::string line = key;
  for (const std::string &f : fields) line += " " + std::to_string(f.size()) + ":" + f;
  return line + "\n";
}

// Every whole record of text, in order; decoding stops at the first malformed one.
inline std::vector<Record> Decode(const std::string &text) {
  std::vector<Record> records;
  size_t pos = 0;
  while (pos < text.size()) {
    Record r;
    size_t end = text.find_first_of(" \n", pos);
    if (end == std::string::npos) break;
    r.key = text.substr(pos, end - pos);
    pos = end;
    bool ok = true;
    while (pos < text.size() && text[pos] == ' ') {
      char *after = nullptr;
      unsigned long long len = strtoull(text.c_str() + pos + 1, &after, 10);
      size_t start = after - text.c_str() + 1;
      if (*after != ':' || start + len > text.size()) {
        ok = false;
        break;
      }
      r.fields.push_back(text.substr(start, len));
      pos = start + len;
    }
    if (!ok || pos >= text.size() || text[pos] != '\n') break;
    ++pos;
    records.push_back(std::move(r));
  }
  return records;
}

// A file name standing for a fixed path: "/usr/bin/crm_mon" -> "%2Fusr%2Fbin%2Fcrm_mon".
inline std::string ToolKey(const std::string &fixed) {
  std::string key;
  for (char c : fixed) {
    if (c == '/')
      key += "%2F";
    else if (c == '%')
      key += "%25";
    else
      key += c;
  }
  return key;
}

// The files above, for the sandbox at root and the tool installed at fixed.
inline std::string StateDir(const std::string &root) { return root + kStateDir; }
inline std::string CallLogPath(const std::string &root) { return StateDir(root) + "/calls"; }
inline std::string InheritedPath(const std::string &root) { return StateDir(root) + "/inherited"; }
inline std::string ScriptPath(const std::string &root, const std::string &fixed) {
  return StateDir(root) + "/" + ToolKey(fixed) + ".script";
}
inline std::string CountPath(const std::string &root, const std::string &fixed) {
  return StateDir(root) + "/" + ToolKey(fixed) + ".count";
}

// Takes the sandbox's lock (flock how: LOCK_SH or LOCK_EX), held until the result is gone;
// an invalid one, errno set, when it cannot be had.
inline UniqueFd LockState(const std::string &root, int how) {
  UniqueFd fd(open((StateDir(root) + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.valid() && flock(fd.get(), how) != 0) {
    const int error = errno;
    fd.reset();
    errno = error;
  }
  return fd;
}

}  // namespace kovaha::test::fake

#endif
