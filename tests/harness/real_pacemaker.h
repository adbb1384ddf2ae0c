// SPDX-License-Identifier: LGPL-2.1-or-later
// The real Pacemaker tools (Debian's pacemaker-cli-utils and crmsh, in /usr/sbin) on a
// per-test file CIB. A test that needs them starts with KOVAHA_REQUIRE_REAL_PACEMAKER(),
// then binds the slots it uses (SandboxTest::BindRealTool) and makes the CIB:
//
//   KOVAHA_REQUIRE_REAL_PACEMAKER();
//   UseFileCib();
//   BindRealTool(kPathCibadmin, kRealCibadmin);
//   ... the code under test runs "/usr/bin/cibadmin" of the sandbox: the real one ...
//   EXPECT_EQ(0, RunCommand({kRealCibadmin, "--query", "--xpath", "//rsc_location"}).exit_code);
//
// A file CIB must carry a crm_feature_set no higher than the tools' own; "cibadmin --empty"
// prints one that fits. "cibadmin --query --xpath" exits 0 on a match and 105 on none.
#ifndef KOVAHA_TESTS_HARNESS_REAL_PACEMAKER_H
#define KOVAHA_TESTS_HARNESS_REAL_PACEMAKER_H

#include <gtest/gtest.h>

#include <string>

#include "harness/process.h"

namespace kovaha::test {

inline constexpr char kRealCibadmin[] = "/usr/sbin/cibadmin";
inline constexpr char kRealCrmResource[] = "/usr/sbin/crm_resource";
inline constexpr char kRealCrmMon[] = "/usr/sbin/crm_mon";
inline constexpr char kRealCrmNode[] = "/usr/sbin/crm_node";
inline constexpr char kRealCrm[] = "/usr/sbin/crm";
inline constexpr char kRealCrmAttribute[] = "/usr/sbin/crm_attribute";

// cibadmin's exit status when "--query --xpath" selects nothing.
inline constexpr int kCibNoMatch = 105;
// crm_resource's exit status on the appliance when there is nothing to list.
inline constexpr int kCrmResourceNothing = 234;

// The real cluster shell with its log file moved to the file named by KOVAHA_CRMSH_LOG in
// its environment (tests/fixtures/crmsh/crm_logging_aside): bind this one, so that every
// user can run it and a test's lines stay in its sandbox. An absolute path.
std::string RealCrmLoggingAside();

// "" when all the tools above can be run, else which are missing.
std::string MissingRealPacemaker();

// True when the real cluster shell has the multi-state command "ms" (crmsh before 5), for
// which the bootstrap keeps the pair's own command file.
bool ShellHasMultiState();

// Adds xml to a section of the CIB ("cibadmin --create -o section -X xml"); a failure is
// fatal to the test and shows xml.
void CibCreate(const char *section, const std::string &xml);
// True when "cibadmin --query --xpath" selects anything.
bool CibMatches(const std::string &xpath);

}  // namespace kovaha::test

// Skips the test with the reason when a real tool is missing; under CI=true that is a failure.
#define KOVAHA_REQUIRE_REAL_PACEMAKER()                                         \
  do {                                                                          \
    const std::string kovaha_missing_ = ::kovaha::test::MissingRealPacemaker(); \
    if (!kovaha_missing_.empty()) {                                             \
      if (::kovaha::test::InCi()) FAIL() << kovaha_missing_;                    \
      GTEST_SKIP() << kovaha_missing_;                                          \
    }                                                                           \
  } while (0)

#endif
