// SPDX-License-Identifier: LGPL-2.1-or-later
// Constraint ids: each kind's id from the kinds' table, and no id (the buffer untouched) for
// a kind out of range, a missing host, or a host that would change the XML.
#include <cstring>
#include <string>

#include "crm/crm_internal.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

TEST(ConstraintIdTest, EachKindHasItsId) {
  const struct {
    int type;
    const char *id;
  } cases[] = {{0, "RULE_SYNC_DONE"},   {1, "RULE_SPACE_SYNC"}, {2, "RULE_SERV_FAIL"},   {3, "RULE_MEMSIZE"},
               {4, "RULE_PING_SERVER"}, {5, "RULE_SB_nodeB"},   {6, "RULE_VER_MISMATCH"}};
  for (const auto &c : cases) {
    char id[kCrmTextSize];
    memset(id, 'x', sizeof id);
    EXPECT_EQ(1, CrmConstraintIdGet(id, static_cast<CRM_CONSTRAINT_TYPE>(c.type), "nodeB")) << c.type;
    EXPECT_STREQ(c.id, id);
  }
  char id[kCrmTextSize] = {0};
  EXPECT_EQ(1, CrmConstraintIdGet(id, CRM_CONSTRAINT_MEMSIZE, nullptr)) << "only the SB kind needs a host";
}

TEST(ConstraintIdTest, NoIdLeavesTheBufferUntouched) {
  const std::string longHost(kCrmTextSize - 8, 'h');  // "RULE_SB_" and this do not fit
  const struct {
    const char *label;
    int type;
    const char *host;
  } cases[] = {{"SbWithoutHost", CRM_CONSTRAINT_SB, nullptr},
               {"KindSeven", 7, "nodeB"},
               {"KindMinusOne", -1, "nodeB"},
               {"HostThatWouldChangeTheXml", CRM_CONSTRAINT_SB, "nodeB\"/><x y=\""},
               {"IdLongerThanTheBuffer", CRM_CONSTRAINT_SB, longHost.c_str()}};
  for (const auto &c : cases) {
    char id[kCrmTextSize] = "untouched";
    EXPECT_EQ(0, CrmConstraintIdGet(id, static_cast<CRM_CONSTRAINT_TYPE>(c.type), c.host)) << c.label;
    EXPECT_STREQ("untouched", id) << c.label;
  }
}

}  // namespace
}  // namespace kovaha::test
