// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks of outside text bound for a cluster tool, and the one host-name check at every
// entry point that puts a configured name into a tool's arguments.
#include <errno.h>
#include <string.h>

#include <string>
#include <vector>

#include "crm/placement_fixture.h"
#include "crm/safe_names.h"
#include "crm/unsafe_host_names.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;

TEST(XmlSafeTest, RefusesQuotesMarkupAndControlCharacters) {
  // One literal is split after \xb6 because a hex escape takes in all the hex digits that follow,
  // and "de" would be read as part of it. Bytes above 0x7f, here the two of a UTF-8 letter, pass
  // the check.
  for (const char *ok : {"", "nodeA", "RULE_SB_node-b.example",
                         "n\xc3\xb6"
                         "de",
                         "a b/c:d;e", "-x"})
    EXPECT_TRUE(CrmIsXmlSafe(ok)) << ok;
  for (const char *bad : {"a\"b", "a'b", "a<b", "a>b", "a&amp;", "a\nb", "a\tb", "\x01", "a\x7f"})
    EXPECT_FALSE(CrmIsXmlSafe(bad)) << bad;
  EXPECT_FALSE(CrmIsXmlSafe(nullptr));
}

TEST(HostNameTest, RefusesALeadingDashAndWhatXmlCannotHoldAndASlashOnlyForFileNames) {
  for (const char *ok : {"", "nodeA", "node-b", "b-", "node_b.example"}) {
    EXPECT_TRUE(CrmIsSafeHostName(ok)) << ok;
    EXPECT_TRUE(CrmIsSafeHostFileName(ok)) << ok;
  }
  for (const char *bad : kUnsafeHostNames) {
    EXPECT_FALSE(CrmIsSafeHostName(bad)) << bad;
    EXPECT_FALSE(CrmIsSafeHostFileName(bad)) << bad;
  }
  EXPECT_FALSE(CrmIsSafeHostName(nullptr));
  EXPECT_FALSE(CrmIsSafeHostFileName(nullptr));
  // A slash does not end a quoted XML value, but in a file name it would lead to another
  // directory; this is where the two checks part.
  for (const char *path : {"a/b", "../x", "/"}) {
    EXPECT_TRUE(CrmIsSafeHostName(path)) << path;
    EXPECT_FALSE(CrmIsSafeHostFileName(path)) << path;
  }
}

// Each entry point that names the other node (host1) to a tool, and what it answers when it
// cannot have the name.
struct EntryPoint {
  const char *label;
  int (*call)();
  // A plain 0 or 1 does not by itself show that the name was refused, so the test also looks at
  // the log and at the arguments of the tools that ran.
  int refused;
};

const EntryPoint kEntryPoints[] = {
    {"SetConstraint", [] { return HACrmSetConstraintOnNode(TRUE, NODE_TYPE_HOST1, CRM_CONSTRAINT_MEMSIZE); }, -1},
    {"RemoveSbConstraint", [] { return HACrmSetConstraintOnNode(FALSE, NODE_TYPE_HOST1, CRM_CONSTRAINT_SB); }, -1},
    {"HasConstraint", [] { return HACrmHasConstraintOnNode(NODE_TYPE_HOST1, CRM_CONSTRAINT_SB); }, 0},
    {"HasAnyConstraint", [] { return HACrmHasAnyConstraintOnNode(NODE_TYPE_HOST1); }, 0},
    {"Standby", [] { return HACrmStandby(NODE_TYPE_HOST1); }, 0},
    {"Online", [] { return HACrmOnline(NODE_TYPE_HOST1); }, 1},
    {"HasFailedOp", [] { return HACrmHasFailedOp(NODE_TYPE_HOST1); }, 0},
    {"IsNodeExist", [] { return HACrmIsNodeExist(NODE_TYPE_HOST1); }, 0},
    {"RemoveRemote", [] { return HACrmRemoveRemote("bye"); }, -1},
};

class UnsafeHostNameTest : public PlacementTest {};

TEST_F(UnsafeHostNameTest, NoEntryPointHandsAToolAnUnsafeName) {
  for (const char *tool : {kPathCrm, kPathCibadmin, kPathCrmNode, kPathCrmResource, kPathCorosyncObjctl})
    InstallFakeTool(tool);
  Monitor("nodeA: ONLINE\nnodeB: OFFLINE\n");
  for (const char *name : kUnsafeHostNames) {
    // The replication address is present, so HACrmRemoveRemote cannot fail for lack of it and its
    // -1 comes from the name.
    WriteHaConf({{"host0", "nodeA"}, {"host1", name}, {"drbd_ip1", "169.254.1.2"}});
    Remove(kPathHaConfCache);
    for (const EntryPoint &entry : kEntryPoints) {
      SCOPED_TRACE(std::string(entry.label) + " with " + name);
      ClearToolCalls();
      // Without this, the error logged for the previous entry point would satisfy the check at the
      // end of the loop.
      ClearLogs();
      EXPECT_EQ(entry.refused, entry.call());
      // Tools may still run, as when HACrmRemoveRemote lifts the constraints that do not carry the
      // peer's name; what counts is that no argument holds a piece of the refused name.
      for (const Argv &run : Runs())
        for (const std::string &arg : run) EXPECT_EQ(std::string::npos, arg.find("evil")) << arg;
      EXPECT_TRUE(Logged(LOG_ERR, strerror(EINVAL)));
    }
  }
}

}  // namespace
}  // namespace kovaha::test
