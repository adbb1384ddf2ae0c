// SPDX-License-Identifier: LGPL-2.1-or-later
// Values outside an enumeration's list, as a caller may pass them: every enumeration of the
// signatures is an int underneath, so such a value is defined and the library refuses it
// (or, for BOOL, takes anything but TRUE as false) without running a tool or writing a file.
// Under the sanitizer build (clang's enum check) a load of such a value would otherwise
// abort the test.
#include <limits.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_conf.h"
#include "kovaha_crm.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

const int kBadNodes[] = {0, 5, 9, -1, INT_MAX, INT_MIN};
const int kBadConfTypes[] = {-1, HA_CONF_INVALID, 45, 1000, INT_MAX, INT_MIN};
const int kBadRoles[] = {3, 1000, -1, INT_MIN};

class EnumRangeTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    BeNodeAOfRunningPair();
    InstallFakeTool(kPathCrmMon).Reply("nodeA: ONLINE\nnodeB: ONLINE\n");
    InstallFakeTool(kPathCibadmin).Reply("", 105);  // no XPath matches: no waits for a change
    InstallFakeTool(kPathCrm);
    InstallFakeTool(kPathCrmResource);
  }
  std::vector<std::vector<std::string>> Argvs() const {
    std::vector<std::vector<std::string>> argvs;
    for (const ToolCall &call : ToolCalls()) argvs.push_back(call.argv);
    return argvs;
  }
};

TEST_F(EnumRangeTest, NodeTypesOutsideTheListAreRefusedWithoutRunningATool) {
  struct Call {
    const char *name;
    std::function<int(_tag_NODE_TYPE_)> run;
    int refused;
  };
  char buf[64];
  const Call calls[] = {
      {"KOVAHANodeTypeToConfType", [](_tag_NODE_TYPE_ n) { return static_cast<int>(KOVAHANodeTypeToConfType(n)); },
       HA_CONF_INVALID},
      {"HAGetNodeHostName", [&buf](_tag_NODE_TYPE_ n) { return HAGetNodeHostName(n, buf, sizeof buf); }, 0},
      {"HANodeStatusGet", [](_tag_NODE_TYPE_ n) { return static_cast<int>(HANodeStatusGet(n)); }, NODE_STATUS_UNKNOWN},
      {"HANodeRoleTypeGet", [](_tag_NODE_TYPE_ n) { return static_cast<int>(HANodeRoleTypeGet(n)); },
       NODE_ROLE_UNKNOWN},
      {"HACrmSetConstraintOnNode",
       [](_tag_NODE_TYPE_ n) { return HACrmSetConstraintOnNode(TRUE, n, CRM_CONSTRAINT_SB); }, -1},
      {"HACrmHasConstraintOnNode", [](_tag_NODE_TYPE_ n) { return HACrmHasConstraintOnNode(n, CRM_CONSTRAINT_SB); }, 0},
      {"HACrmHasAnyConstraintOnNode", HACrmHasAnyConstraintOnNode, 0},
      {"HACrmStandby", HACrmStandby, 0},
      {"HACrmOnline", HACrmOnline, 1},
      {"HACrmHasFailedOp", HACrmHasFailedOp, 0},
      {"HACrmIsNodeExist", HACrmIsNodeExist, 0},
  };
  for (const Call &call : calls) {
    for (int value : kBadNodes) {
      SCOPED_TRACE(std::string(call.name) + "(" + std::to_string(value) + ")");
      EXPECT_EQ(call.refused, call.run(static_cast<_tag_NODE_TYPE_>(value)));
      EXPECT_TRUE(ToolCalls().empty());
      ClearToolCalls();
    }
  }
}

TEST_F(EnumRangeTest, ConfigurationTypesOutsideTheListAreRefusedAndNothingIsWritten) {
  const std::string conf = ReadFile(kPathHaConf);
  for (int value : kBadConfTypes) {
    SCOPED_TRACE(value);
    const HA_CONF_TYPE type = static_cast<HA_CONF_TYPE>(value);
    char buf[64] = "untouched";
    EXPECT_EQ(-1, KOVAHAGetConf(type, 0, buf, sizeof buf));
    EXPECT_EQ(-1, KOVAHASetConf(type, 0, "x"));
    EXPECT_EQ(conf, ReadFile(kPathHaConf));
    EXPECT_FALSE(Exists(kPathHaConfCache));
  }
}

TEST_F(EnumRangeTest, FakeReplicationRolesOutsideTheListAreRefused) {
  for (int value : kBadRoles) {
    SCOPED_TRACE(value);
    EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleSet(static_cast<FAKE_DRBD_ROLE>(value)));
    EXPECT_EQ(FAKE_DRBD_ROLE_NONE, HANoSpaceFakeDRBDRoleGet());
  }
}

// Only TRUE (1) asks for the added constraint or the full reset: 2 does what FALSE does.
TEST_F(EnumRangeTest, ABoolOtherThanTrueActsAsFalse) {
  struct Call {
    const char *name;
    std::function<int(BOOL)> run;
  };
  const Call calls[] = {
      {"HACrmSetConstraintOnNode",
       [](BOOL b) { return HACrmSetConstraintOnNode(b, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB); }},
      {"HACrmConfReset", HACrmConfReset},
  };
  for (const Call &call : calls) {
    SCOPED_TRACE(call.name);
    ClearToolCalls();
    const int asFalse = call.run(FALSE);
    const auto argvsAsFalse = Argvs();
    EXPECT_FALSE(argvsAsFalse.empty());
    for (int value : {2, -1, INT_MAX}) {
      SCOPED_TRACE(value);
      ClearToolCalls();
      EXPECT_EQ(asFalse, call.run(static_cast<BOOL>(value)));
      EXPECT_EQ(argvsAsFalse, Argvs());
    }
  }
}

}  // namespace
}  // namespace kovaha::test
