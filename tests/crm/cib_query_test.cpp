// SPDX-License-Identifier: LGPL-2.1-or-later
// The CIB predicates: their one query of the CIB and how they read its answer.
#include <signal.h>

#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CibQueryTest : public SandboxTest {};

// ---- the predicates: their one query, and their answers ----

struct PredicateCase {
  // Also used as the test's name by the generator below, so it may hold only letters, digits and
  // underscores and must be unique.
  const char *label;
  CrmCheck check;
  const char *name;
  const char *xpath;
  int onMatch;    // cibadmin exits 0
  int onNoMatch;  // cibadmin selects nothing
  int onFailure;  // cibadmin dies
};

// Lets a failure message show the label in place of the raw bytes of the struct.
void PrintTo(const PredicateCase &c, std::ostream *os) { *os << c.label; }

class PredicateTest : public CibQueryTest, public ::testing::WithParamInterface<PredicateCase> {};

TEST_P(PredicateTest, RunsOneQueryOfTheCibAndReadsItsExitStatus) {
  const PredicateCase &c = GetParam();
  FakeTool &cibadmin = InstallFakeTool(kPathCibadmin);
  // The replies are used up in order, so the three checks below must stay in the order match, no
  // match, killed.
  cibadmin.Reply("", 0).Reply("", kCibNoMatch).Die(SIGKILL);
  EXPECT_EQ(c.onMatch, c.check(c.name));
  EXPECT_EQ(c.onNoMatch, c.check(c.name));
  EXPECT_EQ(c.onFailure, c.check(c.name));
  std::vector<ToolCall> calls = ToolCalls(kPathCibadmin);
  ASSERT_EQ(3u, calls.size());
  for (const ToolCall &call : calls)
    EXPECT_THAT(call.argv, ElementsAre("/usr/bin/cibadmin", "-Ql", "--xpath", c.xpath));
  Remove(kPathCibadmin);
  EXPECT_EQ(c.onFailure, c.check(c.name)) << "no cibadmin at all";
}

// The first predicate looks for the value "false", so a match means unmanaged (0), while no match
// and a failed query both read as managed (1). The other two answer 1 only on a match, so a
// failure reads as "not there".
INSTANTIATE_TEST_SUITE_P(
    Predicates, PredicateTest,
    ::testing::Values(
        PredicateCase{"IsResourceManaged", CrmIsResourceManaged, "IP",
                      "//nvpair[@id=\"IP-meta_attributes-is-managed\" and @name=\"is-managed\" and @value=\"false\"]",
                      0, 1, 1},
        PredicateCase{"HasTargetRole", CrmHasTargetRole, "INFO_SET",
                      "//nvpair[@id=\"INFO_SET-meta_attributes-target-role\" and @name=\"target-role\"]", 1, 0, 0},
        PredicateCase{"HasLocation", CrmHasLocation, "RULE_SB_nodeB", "//rsc_location[@id='RULE_SB_nodeB']", 1, 0, 0}),
    [](const ::testing::TestParamInfo<PredicateCase> &info) { return std::string(info.param.label); });

TEST_F(CibQueryTest, ANameThatWouldChangeTheExpressionIsRefusedWithoutAQuery) {
  // The fake would report a match, which would give 0, 1 and 1 below. The opposite answers
  // therefore show that each name, which closes the quote in its expression, was refused first.
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(1, CrmIsResourceManaged("IP\" or @id=\"x")) << "refused reads as a failed query: managed";
  EXPECT_EQ(0, CrmHasTargetRole("DRBD\"]|//*[\""));
  EXPECT_EQ(0, CrmHasLocation("x'] | //rsc_location[@id='y"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_EQ(3, LogCount(LOG_ERR, "Invalid argument"));
}

}  // namespace
}  // namespace kovaha::test
