// SPDX-License-Identifier: LGPL-2.1-or-later
// The role of a node, from the node's status and where the resource manager places the
// chain's dummies and the replicated sets: which queries run, in which order, and which never do.
#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// HA enabled, the cluster stack up, this machine is nodeA (host0) of nodeA and nodeB, both
// online.
class NodeRoleTest : public SandboxTest {
 protected:
  // Pins down how HANodeRoleTypeGet reaches a role and where it stops asking. The order is: HA
  // enabled, safe mode, the node's status from crm_mon, then crm_resource for DUMMY_END,
  // DUMMY_START and the four replicated sets. Place scripts where resources run and Asked reads
  // back which were queried, so a test can check both the role and the path to it. The set-up gets
  // a call as far as the placement queries; each test then changes what it needs.
  void SetUp() override {
    SandboxTest::SetUp();
    BeNodeAOfRunningPair();
    InstallFakeTool(kPathCrmMon).Reply("nodeA: ONLINE\nnodeB: ONLINE\n");
  }

  // crm_resource --locate answers, for each "R@node" entry, that R runs on node.
  void Place(const std::vector<std::string> &placements) {
    std::string script = "case \"$2\" in\n";
    std::set<std::string> done;
    for (const std::string &p : placements) {
      const std::string resource = p.substr(0, p.find('@'));
      // A shell case runs only the first arm that matches, so all the nodes of a resource must go
      // into one arm. CONF_SYNC@nodeA and CONF_SYNC@nodeB give one CONF_SYNC arm with two echo
      // lines.
      if (!done.insert(resource).second) continue;
      script += "  " + resource + ")";
      for (const std::string &q : placements) {
        if (q.substr(0, q.find('@')) == resource)
          script += " echo \"resource $2 is running on: " + q.substr(q.find('@') + 1) + "\";";
      }
      // Each echo already ends in a semicolon; this one makes it the double semicolon that closes
      // the arm.
      script += ";\n";
    }
    // A resource without an arm prints nothing and exits with 0: it runs nowhere, but the query
    // did not fail.
    InstallFakeTool(kPathCrmResource).Reset().RunShell(script + "esac\nexit 0\n");
  }

  // The resources asked about, in order.
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const ToolCall &call : ToolCalls(kPathCrmResource)) asked.push_back(call.argv.at(2));
    return asked;
  }
};

struct RoleCase {
  const char *label;
  _tag_NODE_TYPE_ node;
  std::vector<std::string> placements;
  _tag_NODE_ROLE_TYPE_ role;
  // The exact queries in order; one too many fails the case just as one too few does.
  std::vector<std::string> asked;
};

void PrintTo(const RoleCase &c, std::ostream *os) { *os << c.label; }

class RoleTableTest : public NodeRoleTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(RoleTableTest, AsksInOrderAndStopsAtTheFirstAnswerThatDecides) {
  const RoleCase &c = GetParam();
  Place(c.placements);
  EXPECT_EQ(c.role, HANodeRoleTypeGet(c.node));
  EXPECT_THAT(Asked(), ElementsAreArray(c.asked));
  // Asked has already checked the resource names, so the third argument is compared with itself
  // and the loop is about the rest of the command line.
  for (const ToolCall &call : ToolCalls(kPathCrmResource))
    EXPECT_THAT(call.argv, ElementsAre(Path(kPathCrmResource), "--resource", call.argv.at(2), "--locate"));
}

const std::vector<std::string> kSets = {"CONF_SYNC@nodeA", "INFO_SET@nodeA", "CHECKPOINT_LAST@nodeA", "DRBD@nodeA"};
const std::vector<std::string> kAll = {"DUMMY_END", "DUMMY_START", "CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"};

// DUMMY_END alone decides for active. In the case with a missing set, DRBD does run on nodeA but
// is not asked about, as CHECKPOINT_LAST has decided before it. In the remote case DUMMY_END on
// nodeA must not count for nodeB, and nodeB is only the second of the two nodes listed for
// CONF_SYNC.
INSTANTIATE_TEST_SUITE_P(
    Placements, RoleTableTest,
    ::testing::Values(RoleCase{"BothDummiesIsActive",
                               NODE_TYPE_LOCAL,
                               {"DUMMY_END@nodeA", "DUMMY_START@nodeA"},
                               NODE_ROLE_ACTIVE,
                               {"DUMMY_END"}},
                      RoleCase{"StartWithoutEndIsActiveIncomplete",
                               NODE_TYPE_LOCAL,
                               {"DUMMY_START@nodeA"},
                               NODE_ROLE_ACTIVE_INCOMPLETE,
                               {"DUMMY_END", "DUMMY_START"}},
                      RoleCase{"AllFourSetsIsPassive", NODE_TYPE_LOCAL, kSets, NODE_ROLE_PASSIVE, kAll},
                      RoleCase{"AMissingSetIsPassiveIncompleteAndLaterSetsAreNotAsked",
                               NODE_TYPE_LOCAL,
                               {"CONF_SYNC@nodeA", "INFO_SET@nodeA", "DRBD@nodeA"},
                               NODE_ROLE_PASSIVE_INCOMPLETE,
                               {"DUMMY_END", "DUMMY_START", "CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST"}},
                      RoleCase{"NothingHereIsPassiveIncomplete",
                               NODE_TYPE_LOCAL,
                               {"DUMMY_END@nodeB"},
                               NODE_ROLE_PASSIVE_INCOMPLETE,
                               {"DUMMY_END", "DUMMY_START", "CONF_SYNC"}},
                      RoleCase{"TheRemoteNodeByItsName",
                               NODE_TYPE_REMOTE,
                               {"DUMMY_END@nodeA", "CONF_SYNC@nodeA", "CONF_SYNC@nodeB", "INFO_SET@nodeB",
                                "CHECKPOINT_LAST@nodeB", "DRBD@nodeB"},
                               NODE_ROLE_PASSIVE,
                               kAll}),
    [](const ::testing::TestParamInfo<RoleCase> &info) { return std::string(info.param.label); });

TEST_F(NodeRoleTest, AFailingQueryCountsAsNotRunning) {
  InstallFakeTool(kPathCrmResource).Reply("", 1);
  EXPECT_EQ(NODE_ROLE_PASSIVE_INCOMPLETE, HANodeRoleTypeGet(NODE_TYPE_LOCAL));
  EXPECT_THAT(Asked(), ElementsAre("DUMMY_END", "DUMMY_START", "CONF_SYNC"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get resource location of DUMMY_END"));
}

TEST_F(NodeRoleTest, SafeModeDecidesForBothNodesBeforeAnyQuery) {
  WriteFile(kPathSafemode, "");
  EXPECT_EQ(NODE_ROLE_SAFEMODE, HANodeRoleTypeGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(NODE_ROLE_SAFEMODE, HANodeRoleTypeGet(NODE_TYPE_REMOTE));
  EXPECT_THAT(ToolCalls(), IsEmpty());

  // The safe mode file is still there, so the unknown role shows that HA being enabled is tested
  // first.
  Remove(kPathHaRunning);
  EXPECT_EQ(NODE_ROLE_UNKNOWN, HANodeRoleTypeGet(NODE_TYPE_LOCAL)) << "HA not enabled";
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

TEST_F(NodeRoleTest, NoRoleUnlessTheNodeIsExactlyOnline) {
  // Would make nodeA active if the placement were asked about, so the unknown roles below come
  // from the status alone.
  Place({"DUMMY_END@nodeA"});
  InstallFakeTool(kPathCrmMon).Reset().Reply("nodeA: ONLINE STANDBY\n");
  EXPECT_EQ(NODE_ROLE_UNKNOWN, HANodeRoleTypeGet(NODE_TYPE_LOCAL));
  InstallFakeTool(kPathCrmMon).Reset().Reply("nodeB: ONLINE\n");
  EXPECT_EQ(NODE_ROLE_UNKNOWN, HANodeRoleTypeGet(NODE_TYPE_LOCAL));
  EXPECT_EQ(2u, ToolCalls(kPathCrmMon).size());
  EXPECT_THAT(Asked(), IsEmpty());
}

TEST_F(NodeRoleTest, OnlyLocalAndRemoteHaveARole) {
  Place({"DUMMY_END@nodeA"});
  for (int node : {0, 3, 4, 5})
    EXPECT_EQ(NODE_ROLE_UNKNOWN, HANodeRoleTypeGet(static_cast<_tag_NODE_TYPE_>(node))) << node;
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

// The tools started inside the call inherit the raised nice value; it is back afterwards.
TEST_F(NodeRoleTest, TheExportedFormRunsInsideThePriorityBracket) {
  // Going from nice 5 to -15 takes privileges that an ordinary user lacks.
  KOVAHA_REQUIRE_ROOT();
  Place({"DUMMY_END@nodeA"});
  // Field 19 of /proc/self/stat is the nice value, here that of cut itself, which inherits it from
  // the caller through the shell.
  InstallFakeTool(kPathCrmMon)
      .Reset()
      .RunShell("cut -d' ' -f19 /proc/self/stat >\"$KOVAHA_SANDBOX_ROOT/nice\"; echo 'nodeA: ONLINE'");
  // A child process keeps the changed program name and priority out of the other tests. Its exit
  // status tells what went wrong: 99 for the name, 1 for the role, 2 for a nice value that is not
  // back at 5.
  ChildProcess child([](ChildProcess::Control &) {
    if (!PretendToBeProgram("kovascgi_KOVA.Core.Storage.")) return 99;
    setpriority(PRIO_PROCESS, 0, 5);
    if (KOVAHANodeRoleGet() != NODE_ROLE_ACTIVE) return 1;
    // getpriority may return -1 as a valid value, so errno is cleared first to tell an error
    // apart.
    errno = 0;
    return getpriority(PRIO_PROCESS, 0) == 5 && errno == 0 ? 0 : 2;
  });
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ("-15\n", ReadFile("/nice"));
}

}  // namespace
}  // namespace kovaha::test
