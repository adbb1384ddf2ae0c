// SPDX-License-Identifier: LGPL-2.1-or-later
// The shared test harness: include this one header in every test file.
//
// Everything lives in namespace kovaha::test and comes in these pieces:
//
//   sandbox.h        SandboxTest, the fixture base: a fresh root directory per test case that
//                    the testing build puts under every fixed path; file helpers that take
//                    fixed paths; the fake cluster tools and the real Pacemaker binding.
//   log_capture.h    every syslog line the code under test writes, with its priority and the
//                    parts of the "[HA-<level>] <unit>:<line>: " prefix; Logged()/NotLogged().
//   sleep_capture.h  every sleep(3) the code under test asks for; returns at once unless a
//                    test asks for real sleeping.
//   fake_tool.h      FakeTool and ToolCall: the scripted stand-in for every cluster tool.
//   real_pacemaker.h KOVAHA_REQUIRE_REAL_PACEMAKER() and the real tools' paths.
//   process.h        RunCommand(), ChildProcess, KOVAHA_REQUIRE_ROOT().
//
// The harness also supplies main() (so test files have none) and, for a failed test, prints
// the log lines it captured.
//
// Typical test:
//
//   class NodeStatusTest : public kovaha::test::SandboxTest {};
//   TEST_F(NodeStatusTest, ReportsMissingHostname) {
//     EnableHa();
//     WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
//     InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\n", 0);
//     EXPECT_EQ(-1, SomeCall());
//     EXPECT_TRUE(Logged(LOG_ERR, "Failed to get host name"));
//     ASSERT_EQ(1u, ToolCalls("/usr/bin/crm_mon").size());
//     EXPECT_THAT(ToolCalls()[0].argv, ElementsAre("/usr/bin/crm_mon", "-1", "-S"));
//   }
//
// tests/harness/harness_test.cpp shows each feature once.
#ifndef KOVAHA_TESTS_HARNESS_HARNESS_H
#define KOVAHA_TESTS_HARNESS_HARNESS_H

#include "harness/log_capture.h"
#include "harness/process.h"
#include "harness/real_pacemaker.h"
#include "harness/sandbox.h"
#include "harness/sleep_capture.h"

#endif
