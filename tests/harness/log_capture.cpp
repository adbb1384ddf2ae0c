// SPDX-License-Identifier: LGPL-2.1-or-later
// The store behind log_capture.h, which the kit's log sink hands every line.
#include "harness/log_capture.h"

#include <errno.h>

#include <mutex>
#include <regex>

#include "kit/log_sink.h"

namespace kovaha::test {
namespace {

// One mutex guards all three records. The kit's callbacks add to them, and the query functions
// copy them out under the lock and then work on the copy, so matching and formatting never hold up
// a thread that is logging.
struct Store {
  std::mutex mu;
  std::vector<LogLine> lines;
  std::vector<OpenlogCall> opens;
  int closes = 0;
};

// The store is built on first use, so a line logged while other files' statics are still being
// initialized finds it ready.
Store &TheStore() {
  static Store *store = new Store;  // never destroyed: libraries may log from exit handlers
  return *store;
}

LogLine Parse(int priority, std::string text) {
  static const std::regex prefix(R"(^\[HA-([^\]]*)\] ([^:]*):([0-9]+): )");
  LogLine line;
  line.priority = priority;
  std::smatch m;
  if (std::regex_search(text, m, prefix)) {
    line.prefixed = true;
    line.level = m[1];
    line.unit = m[2];
    line.line = std::stoi(m[3]);
    line.message = m.suffix();
  } else {
    line.message = text;
  }
  // The match results point into text, so it may be moved only after the last of them has been
  // copied out.
  line.text = std::move(text);
  return line;
}

void Keep(int priority, std::string text) {
  {
    Store &s = TheStore();
    std::lock_guard<std::mutex> lock(s.mu);
    s.lines.push_back(Parse(priority, std::move(text)));
  }
  // As the system's syslog may leave it for a caller that is not root (its console
  // fallback cannot open /dev/console), so code that reports errno after a log line is
  // caught as root too.
  errno = EACCES;
}

void KeepOpenlog(const char *ident, int option, int facility) {
  OpenlogCall call;
  call.has_ident = ident != nullptr;
  // A std::string must not be built from a null pointer; has_ident keeps null apart from "".
  if (ident != nullptr) call.ident = ident;
  call.option = option;
  call.facility = facility;
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  s.opens.push_back(call);
}

void KeepCloselog() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  ++s.closes;
}

// Before main, so that no line of the code under test goes unseen.
const bool kReceiving = [] {
  kit::SetLogReceiver({Keep, KeepOpenlog, KeepCloselog});
  return true;
}();

// Compares the whole value, so a priority with facility bits added ends in the default, "".
const char *LevelWordOf(int priority) {
  switch (priority) {
    case LOG_ERR: return "ERROR";
    case LOG_WARNING: return "WARN";
    case LOG_NOTICE: return "NOTICE";
    case LOG_INFO: return "INFO";
    case LOG_DEBUG: return "DEBUG";
    default: return "";
  }
}

// A line carries a proper message when it has the prefix with the priority's own level word.
bool WellFormed(const LogLine &l) { return l.prefixed && l.level == LevelWordOf(l.priority); }

}  // namespace

std::vector<LogLine> Logs() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.lines;
}

std::vector<std::string> LogMessages() {
  std::vector<std::string> messages;
  for (const LogLine &l : Logs()) messages.push_back(l.message);
  return messages;
}

std::vector<OpenlogCall> OpenlogCalls() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.opens;
}

int CloselogCount() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.closes;
}

// One lock spans all three resets, so a call logged by another thread falls wholly before or
// wholly after the clearing.
void ClearLogs() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  s.lines.clear();
  s.opens.clear();
  s.closes = 0;
}

int LogCount(int priority, const std::string &message) {
  int n = 0;
  // Each match adds 1. Unlike Logged, this does not ask for a well-formed prefix.
  for (const LogLine &l : Logs()) n += (l.priority == priority && l.message == message);
  return n;
}

std::string FormatLogs() {
  std::string out;
  for (const LogLine &l : Logs()) out += "  <" + std::to_string(l.priority) + "> " + l.text + "\n";
  // The placeholder row makes a failure message say outright that nothing was captured.
  return out.empty() ? "  (no log lines)\n" : out;
}

::testing::AssertionResult LoggedLike(int priority, const ::testing::Matcher<std::string> &message) {
  for (const LogLine &l : Logs()) {
    if (l.priority != priority || !message.Matches(l.message)) continue;
    if (WellFormed(l)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "line at priority " << priority << " lacks the prefix \"[HA-"
                                         << LevelWordOf(priority) << "] <unit>:<line>: \": " << l.text;
  }
  std::ostringstream want;
  message.DescribeTo(&want);
  return ::testing::AssertionFailure() << "no line at priority " << priority << " whose message " << want.str()
                                       << "; captured:\n"
                                       << FormatLogs();
}

::testing::AssertionResult Logged(int priority, const std::string &message) {
  return LoggedLike(priority, ::testing::Eq(message));
}

::testing::AssertionResult NotLogged(const std::string &message) {
  for (const LogLine &l : Logs()) {
    // A line without the prefix has its whole text as message, so it counts here too.
    if (l.message == message) {
      return ::testing::AssertionFailure() << "logged at priority " << l.priority << ": " << l.text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kovaha::test
