// SPDX-License-Identifier: LGPL-2.1-or-later
// Raising the CIB's admin epoch: the tool's words and its result passed on.
#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AdminEpochTest : public SandboxTest {};

TEST_F(AdminEpochTest, AdminEpochPassesTheToolsResultOn) {
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", 3);
  EXPECT_EQ(0, HACrmIncreaseAdminEpoch());
  EXPECT_EQ(3, HACrmIncreaseAdminEpoch());
  EXPECT_THAT(ToolCalls(kPathCibadmin)[0].argv,
              ElementsAre("/usr/bin/cibadmin", "--modify", "--xml-text", "<cib admin_epoch=\"admin_epoch++\"/>"));
  Remove(kPathCibadmin);
  EXPECT_LT(HACrmIncreaseAdminEpoch(), 0) << "not run at all";
}

}  // namespace
}  // namespace kovaha::test
