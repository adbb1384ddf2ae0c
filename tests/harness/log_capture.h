// SPDX-License-Identifier: LGPL-2.1-or-later
// Log capture: the kit's log sink (kit/log_sink.h) takes every syslog call the library (a
// shared library) makes instead of libc, so nothing reaches the system log, and hands each
// line here, "%m" expanded to strerror(errno) as it was when the call came in.
//
// Lines are kept in call order until ClearLogs(); the harness clears them before each test.
//
//   EXPECT_TRUE(Logged(LOG_ERR, "Failed to get host name"));          // message after the prefix
//   EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to get hostname.[0x8100 ")));
//   EXPECT_TRUE(NotLogged("Failed to get host name"));                // at no priority
//   EXPECT_THAT(LogMessages(), ElementsAre("first", "second"));       // the exact sequence
#ifndef KOVAHA_TESTS_HARNESS_LOG_CAPTURE_H
#define KOVAHA_TESTS_HARNESS_LOG_CAPTURE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

namespace kovaha::test {

// One syslog line.
struct LogLine {
  int priority = 0;       // as passed to syslog (the library passes 3..7, no facility)
  std::string text;       // the whole formatted line
  bool prefixed = false;  // text begins with "[HA-<level>] <unit>:<line>: "
  std::string level;      // "ERROR", "WARN", "NOTICE", "INFO", "DEBUG"... ("" unless prefixed)
  std::string unit;       // source unit of the prefix ("" unless prefixed)
  int line = 0;           // source line of the prefix (0 unless prefixed)
  std::string message;    // text after the prefix; the whole text unless prefixed
};

// One openlog call.
struct OpenlogCall {
  bool has_ident = false;  // false for a null identity (the process's own name)
  std::string ident;
  int option = 0;
  int facility = 0;
};

// Every line logged since the last ClearLogs(), in order.
std::vector<LogLine> Logs();
// Just the messages (text after the prefix) of Logs().
std::vector<std::string> LogMessages();
// Every openlog call since the last ClearLogs().
std::vector<OpenlogCall> OpenlogCalls();
// How many closelog calls since the last ClearLogs().
int CloselogCount();
// Forgets lines, openlog and closelog calls.
void ClearLogs();

// How many lines carry exactly this message at this priority.
int LogCount(int priority, const std::string &message);
// Success when some line carries exactly this message at this priority, with the prefix and
// the level word that goes with the priority (3 "ERROR" ... 7 "DEBUG"). Lists all lines if not.
::testing::AssertionResult Logged(int priority, const std::string &message);
// Like Logged, for a message matched by a gmock matcher (StartsWith, HasSubstr, MatchesRegex).
::testing::AssertionResult LoggedLike(int priority, const ::testing::Matcher<std::string> &message);
// Success when no line, at any priority, carries exactly this message.
::testing::AssertionResult NotLogged(const std::string &message);
// All captured lines, one per row with priority, for failure messages.
std::string FormatLogs();

}  // namespace kovaha::test

#endif
