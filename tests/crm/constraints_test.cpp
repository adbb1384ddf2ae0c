// SPDX-License-Identifier: LGPL-2.1-or-later
// Location constraints per node and kind, the any-constraint question, lifting all of a
// node's constraints, and the CIB clean-up, against fake tools.
#include <errno.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "crm/placement_fixture.h"
#include "facts/crm_constraint_kinds.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the location-constraint calls and the CIB clean-up against scripted fake tools, then
// compares the recorded command lines, log lines and sleeps exactly. A script's replies are used
// in order and its last one repeats, so exit 0 stands for "done" or "found" and kCibNoMatch for
// "not there". Changes run a command and then query until the CIB agrees, while questions send a
// query alone and turn its exit status into 1 or 0. Tests that change the host names or script a
// tool again midway first clear what the earlier step left behind, since calls, logs and replies
// are shared within a test.
class ConstraintsTest : public PlacementTest {};

// The recorded argument is compared as text, so the space before each ">" in the opening tags
// matters. The score -INFINITY bars DUMMY_START from the named host.
std::string ConstraintXml(const std::string &id, const std::string &host) {
  return "<configuration ><constraints ><rsc_location id=\"" + id + "\" node=\"" + host +
         "\" rsc=\"DUMMY_START\" score=\"-INFINITY\"/></constraints></configuration>";
}

// ---- add and remove, every kind ----

struct KindCase {
  CRM_CONSTRAINT_TYPE kind;
  const char *remoteId;  // its id on nodeB, the remote node
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. With it a failing case shows, for example, RULE_MEMSIZE instead of raw bytes.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.remoteId; }

// Joins the placement fixture to a KindCase parameter, so each TEST_P body below runs once for
// each entry of the Kinds list.
class ConstraintKindTest : public ConstraintsTest, public ::testing::WithParamInterface<KindCase> {};

// A successful add is two runs: the create, then one query by id. The single scripted reply
// answers both with exit 0, so the wait ends at its first look and nothing sleeps.
TEST_P(ConstraintKindTest, AddCreatesTheConstraintOnTheNodeAndWaitsForIt) {
  InstallFakeTool(kPathCibadmin).Reply("", 0);  // created, then found at the first query
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, GetParam().kind));
  const std::string id = GetParam().remoteId;
  EXPECT_EQ(Runs(), (std::vector<Argv>{{"/usr/bin/cibadmin", "--create", "-X", ConstraintXml(id, "nodeB")},
                                       LocationQuery(id)}));
  // The add line names the node as well as the id; the remove line has the id only.
  EXPECT_THAT(CrmMessages(), ElementsAre("Add constraint " + id + " on node nodeB"));
  EXPECT_TRUE(Logged(LOG_INFO, "Add constraint " + id + " on node nodeB"));
  EXPECT_THAT(Sleeps(), IsEmpty());
}

TEST_P(ConstraintKindTest, RemoveDeletesByIdAloneAndWaitsUntilItIsGone) {
  // The replies are spent in run order: exit 0 goes to the delete and kCibNoMatch to the query.
  // For a removal, "no match" is the answer that ends the wait.
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", kCibNoMatch);
  EXPECT_EQ(0, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_REMOTE, GetParam().kind));
  const std::string id = GetParam().remoteId;
  // Neither command carries the host, which is why the kinds with a shared id can be removed even
  // when the node's name is unknown.
  EXPECT_EQ(Runs(), (std::vector<Argv>{LocationDelete(id), LocationQuery(id)}));
  EXPECT_THAT(CrmMessages(), ElementsAre("Remove constraint " + id));
  EXPECT_THAT(Sleeps(), IsEmpty());
}

// Seven kinds through two tests give fourteen cases. Only the SB id contains the host; the other
// six are the same on either node, so only their node attribute tells where they apply.
INSTANTIATE_TEST_SUITE_P(Kinds, ConstraintKindTest,
                         ::testing::Values(KindCase{CRM_CONSTRAINT_SYNC_DONE, "RULE_SYNC_DONE"},
                                           KindCase{CRM_CONSTRAINT_SPACE_SYNC, "RULE_SPACE_SYNC"},
                                           KindCase{CRM_CONSTRAINT_SERV_FAIL, "RULE_SERV_FAIL"},
                                           KindCase{CRM_CONSTRAINT_MEMSIZE, "RULE_MEMSIZE"},
                                           KindCase{CRM_CONSTRAINT_PING_SERVER, "RULE_PING_SERVER"},
                                           KindCase{CRM_CONSTRAINT_SB, "RULE_SB_nodeB"},
                                           KindCase{CRM_CONSTRAINT_VER_MISMATCH, "RULE_VER_MISMATCH"}));

// For SB the host appears twice in the XML, in the id and in the node attribute, and both must
// follow the node type: LOCAL gives nodeA and HOST1 gives nodeB.
TEST_F(ConstraintsTest, TheSbIdNamesTheHostOfEachNode) {
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_HOST1, CRM_CONSTRAINT_SB));
  EXPECT_EQ(Runs(), (std::vector<Argv>{{"/usr/bin/cibadmin", "--create", "-X", ConstraintXml("RULE_SB_nodeA", "nodeA")},
                                       LocationQuery("RULE_SB_nodeA"),
                                       {"/usr/bin/cibadmin", "--create", "-X", ConstraintXml("RULE_SB_nodeB", "nodeB")},
                                       LocationQuery("RULE_SB_nodeB")}));
}

TEST_F(ConstraintsTest, AConstraintTheCibNeverShowsIsRunFiveTimesAndStillGivesZero) {
  // The script looks at the first word: a query (-Ql) finds nothing, while the create exits 0. The
  // command thus seems to work, yet the CIB never shows its effect.
  InstallFakeTool(kPathCibadmin)
      .RunShell("case \"$1\" in -Ql) exit " + std::to_string(kCibNoMatch) + ";; esac; exit 0");
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_MEMSIZE));
  // Five rounds of create and query make ten runs, with a pause of 3 seconds between rounds and
  // none after the last, hence four sleeps.
  EXPECT_EQ(10u, Runs().size());
  EXPECT_THAT(Sleeps(), ElementsAre(3u, 3u, 3u, 3u));
  // The "Add constraint" line comes after the wait and is written even when that wait timed out,
  // so the line alone does not prove the constraint is in the CIB.
  EXPECT_THAT(CrmMessages(), ElementsAre("check RULE_MEMSIZE timeout", "Add constraint RULE_MEMSIZE on node nodeA"));
}

// ---- without a host name ----

// Only 1 adds: any other value removes, the host-name step included.
TEST_F(ConstraintsTest, RemovingAKindOtherThanSbNeedsNoHostName) {
  WriteHaConf({{"host0", "nodeA"}});  // the remote node has no name
  for (int add : {0, 2, -1}) {
    SCOPED_TRACE(add);
    // Calls and logs pile up within a test, so each pass clears them to compare only its own.
    ClearToolCalls();
    ClearLogs();
    // Reset starts the reply sequence anew. Without it the second pass would not begin again with
    // exit 0 for its delete.
    InstallFakeTool(kPathCibadmin).Reset().Reply("", 0).Reply("", kCibNoMatch);
    EXPECT_EQ(0, HACrmSetConstraintOnNode(static_cast<BOOL>(add), NODE_TYPE_REMOTE, CRM_CONSTRAINT_MEMSIZE));
    EXPECT_EQ(Runs(), (std::vector<Argv>{LocationDelete("RULE_MEMSIZE"), LocationQuery("RULE_MEMSIZE")}));
    EXPECT_THAT(CrmMessages(), ElementsAre("Remove constraint RULE_MEMSIZE"));
  }
}

TEST_F(ConstraintsTest, AddingOrRemovingSbWithoutAHostNameFailsWithoutATool) {
  WriteHaConf({{"host0", "nodeA"}});
  InstallFakeTool(kPathCibadmin);
  // MEMSIZE has an id without a host, but adding it still needs one for the node attribute. The SB
  // removal below needs the host for the id itself.
  EXPECT_EQ(-1, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_MEMSIZE));
  EXPECT_EQ(-1, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_EQ(-1, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_SB));
  EXPECT_THAT(Runs(), IsEmpty());
  // Each of the three calls logs once; the 2 is the value of NODE_TYPE_REMOTE.
  EXPECT_EQ(3, LogCount(LOG_ERR, "Failed to get host name of node type 2"));
}

TEST_F(ConstraintsTest, KindSevenFailsWithoutALineOrATool) {
  InstallFakeTool(kPathCibadmin);
  // The last kind has the value 6, so 7 is the first one out of range.
  const CRM_CONSTRAINT_TYPE seven = static_cast<CRM_CONSTRAINT_TYPE>(7);
  EXPECT_EQ(-1, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, seven));
  EXPECT_EQ(-1, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_LOCAL, seven));
  // A question has no error value: an unknown kind reads as "no constraint", 0, where the setter
  // gives -1.
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, seven));
  EXPECT_THAT(Runs(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// ---- the questions ----

TEST_F(ConstraintsTest, HasConstraintAsksForTheIdOnThatNode) {
  // One reply for each question: the SB query is answered with a match, the PING_SERVER query with
  // none.
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", kCibNoMatch);
  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB));
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_LOCAL, CRM_CONSTRAINT_PING_SERVER));
  // A question tests id and node together, unlike the waits after a change, which look for the id
  // alone. A shared id such as RULE_PING_SERVER on the other node must not count here.
  EXPECT_EQ(Runs(), (std::vector<Argv>{{"/usr/bin/cibadmin", "--query", "--xpath",
                                        "//rsc_location[@id=\"RULE_SB_nodeA\" and @node=\"nodeA\"]"},
                                       {"/usr/bin/cibadmin", "--query", "--xpath",
                                        "//rsc_location[@id=\"RULE_PING_SERVER\" and @node=\"nodeA\"]"}}));
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

TEST_F(ConstraintsTest, HasConstraintOnTheRemoteNodeOfASingleNodeIsZeroWithoutAQuery) {
  WriteHaConf({{"host0", "nodeA"}, {"host1", ""}});
  Monitor("nodeA: ONLINE\n");
  // The fake would report a match, so an answer of 0 can only come from skipping the query.
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_SYNC_DONE));
  EXPECT_THAT(Runs(), (std::vector<Argv>{{"/usr/bin/crm_mon", "-1", "-S"}})) << "the pair's status only";
  EXPECT_THAT(CrmMessages(), IsEmpty());

  // With both nodes up the remote node is asked about.
  WriteHaConf(kPairConf);
  // The configuration has already been read in this test. A cache file left from then could still
  // answer with the empty host1.
  Remove(kPathHaConfCache);
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  ClearToolCalls();
  EXPECT_EQ(1, HACrmHasConstraintOnNode(NODE_TYPE_REMOTE, CRM_CONSTRAINT_SYNC_DONE));
  // The filter keeps the cibadmin runs only, as the node status is asked for with crm_mon first.
  EXPECT_EQ(Runs({kPathCibadmin}), (std::vector<Argv>{{"/usr/bin/cibadmin", "--query", "--xpath",
                                                       "//rsc_location[@id=\"RULE_SYNC_DONE\" and @node=\"nodeB\"]"}}));
}

TEST_F(ConstraintsTest, HasConstraintWithoutAHostNameLogsAndAnswersZero) {
  WriteHaConf({{"host0", "nodeA"}});
  // A query would be answered with a match, so the 0 below shows that the missing name ended the
  // call before any tool ran.
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_HOST1, CRM_CONSTRAINT_SYNC_DONE));
  EXPECT_THAT(Runs(), IsEmpty());
  EXPECT_THAT(CrmMessages(), ElementsAre("Failed to get host name of node type 4"));
}

// One query covers all the kinds, and its exit status alone decides: the same command gives 1 on a
// match and 0 on none.
TEST_F(ConstraintsTest, AnyConstraintAsksForAllSevenIdsOnTheNodeInTheLocalCib) {
  InstallFakeTool(kPathCibadmin).Reply("", 0).Reply("", kCibNoMatch);
  EXPECT_EQ(1, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  // Compared as text, so the order of the ids counts: the SB id comes last, after VER_MISMATCH,
  // although its kind has the lower number.
  const Argv query = {"/usr/bin/cibadmin", "--query", "--local", "--xpath",
                      "//rsc_location[(@id=\"RULE_SYNC_DONE\" or @id=\"RULE_SPACE_SYNC\" or @id=\"RULE_SERV_FAIL\" or "
                      "@id=\"RULE_MEMSIZE\" or @id=\"RULE_PING_SERVER\" or @id=\"RULE_VER_MISMATCH\" or "
                      "@id=\"RULE_SB_nodeB\") and (@node=\"nodeB\")]"};
  EXPECT_EQ(Runs(), (std::vector<Argv>{query, query}));
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// The any-constraint expression is written out by hand; it must name every kind's id on the
// node, and nothing else.
TEST_F(ConstraintsTest, AnyConstraintNamesExactlyTheIdsOfTheKindTable) {
  InstallFakeTool(kPathCibadmin).Reply("", kCibNoMatch);
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  ASSERT_EQ(1u, Runs().size());
  // The expression is the last word of the recorded command.
  const std::string xpath = Runs()[0].back();
  // A multiset keeps duplicates, so an id named twice in the expression fails the comparison,
  // where a set would hide it. Order plays no part.
  std::multiset<std::string> named;
  const std::regex idTest("@id=\"([^\"]*)\"");
  // Group 1 is the text between the quotes. The pattern asks for @id, so the @node test is not
  // picked up.
  for (std::sregex_iterator it(xpath.begin(), xpath.end(), idTest), end; it != end; ++it) named.insert((*it)[1]);
  std::multiset<std::string> table;
  // For a kind marked perHost the table holds only the front part of the id, and the host is
  // appended: RULE_SB_ and nodeB give RULE_SB_nodeB.
  for (const CrmConstraintKind &kind : kCrmConstraintKinds)
    table.insert(kind.perHost ? std::string(kind.id) + "nodeB" : kind.id);
  EXPECT_EQ(table, named);
}

// Unlike the question about a single kind, which logs the missing host name, this one answers 0
// silently.
TEST_F(ConstraintsTest, AnyConstraintWithoutAHostNameIsZeroWithoutALine) {
  WriteHaConf({{"host0", "nodeA"}});
  InstallFakeTool(kPathCibadmin).Reply("", 0);
  EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
  EXPECT_THAT(Runs(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

// A host name that could end an XPath string or an XML attribute never reaches the CIB:
// each operation fails as it does without a name, after the EINVAL text.
TEST_F(ConstraintsTest, AHostNameThatCouldChangeTheXpathIsRefused) {
  // Placed between the quotes of @node="...", the first name would read @node="nodeB" or
  // @node!="x" and so match other nodes too. The others carry a single quote, angle brackets or an
  // ampersand, which have a meaning in XPath or XML.
  for (const char *host : {"nodeB\" or @node!=\"x", "nodeB'", "node<B>", "node&B"}) {
    SCOPED_TRACE(host);
    WriteHaConf({{"host0", "nodeA"}, {"host1", host}});
    // Each pass changes host1, so a cached copy of the previous name must not be used.
    Remove(kPathHaConfCache);
    ClearLogs();
    InstallFakeTool(kPathCibadmin).Reset().Reply("", 0);
    EXPECT_EQ(-1, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_REMOTE, CRM_CONSTRAINT_MEMSIZE));
    EXPECT_EQ(0, HACrmHasConstraintOnNode(NODE_TYPE_HOST1, CRM_CONSTRAINT_SB));
    EXPECT_EQ(0, HACrmHasAnyConstraintOnNode(NODE_TYPE_REMOTE));
    EXPECT_THAT(Runs(), IsEmpty());
    // Five lines for three calls: the add and the single-kind question each log the EINVAL text
    // and then the missing host name, with 2 for REMOTE and 4 for HOST1. The any-constraint
    // question adds the EINVAL text only.
    EXPECT_THAT(CrmMessages(), ElementsAre(strerror(EINVAL), "Failed to get host name of node type 2", strerror(EINVAL),
                                           "Failed to get host name of node type 4", strerror(EINVAL)));
  }
}

// ---- lifting every kind ----

TEST_F(ConstraintsTest, RemoveConstraintLiftsTheSevenKindsInOrder) {
  // With nothing matching in the CIB, each removal is confirmed by its first query.
  CibWithoutMatches();
  EXPECT_EQ(0, HACrmRemoveConstraint(NODE_TYPE_REMOTE));
  EXPECT_EQ(ConstraintsLifted(), Runs());
  EXPECT_EQ("crm remove constraint: 2", CrmMessages().at(0));
  EXPECT_TRUE(Logged(LOG_NOTICE, "crm remove constraint: 2"));
  // The opening notice plus one line for each of the seven kinds.
  EXPECT_EQ(8u, CrmMessages().size());
}

TEST_F(ConstraintsTest, RemoveConstraintWithoutAHostNameStillLiftsTheSharedKinds) {
  WriteHaConf({{"host0", "nodeA"}});
  CibWithoutMatches();
  EXPECT_EQ(0, HACrmRemoveConstraint(NODE_TYPE_REMOTE));
  // Six kinds with two runs each make twelve. SB is the one left out, because its id cannot be
  // built without the host.
  EXPECT_EQ(12u, Runs().size()) << "six kinds, delete and query each";
  // The failure line stands where SB has its turn, before VER_MISMATCH: a kind that fails does not
  // stop the ones after it, and the result remains 0.
  EXPECT_THAT(CrmMessages(),
              ElementsAre("crm remove constraint: 2", "Remove constraint RULE_SYNC_DONE",
                          "Remove constraint RULE_SPACE_SYNC", "Remove constraint RULE_SERV_FAIL",
                          "Remove constraint RULE_MEMSIZE", "Remove constraint RULE_PING_SERVER",
                          "Failed to get host name of node type 2", "Remove constraint RULE_VER_MISMATCH"));
}

// ---- the clean-up ----

const std::vector<Argv> kCleanCommands = {
    {"/usr/bin/crm", "configure", "delete", "cli-standby-DUMMY_START"},
    {"/usr/bin/crm", "configure", "delete", "cli-prefer-DUMMY_START"},
    {"/usr/bin/crm_resource", "--resource", "INFO_SET", "--delete-parameter", "target-role", "--meta"},
    {"/usr/bin/crm_resource", "--resource", "CONF_SYNC", "--delete-parameter", "target-role", "--meta"},
    {"/usr/bin/crm_resource", "--resource", "CHECKPOINT_LAST", "--delete-parameter", "target-role", "--meta"},
    {"/usr/bin/crm_resource", "--resource", "DRBD", "--delete-parameter", "target-role", "--meta"},
    {"/usr/bin/crm_resource", "--resource", "DRBD", "--delete-parameter", "is-managed", "--meta"},
};

// Builds the query for a resource's meta attribute. It reads with -Ql, whereas the single-kind
// question spells out --query.
Argv NvpairQuery(const std::string &xpath) { return {"/usr/bin/cibadmin", "-Ql", "--xpath", xpath}; }

// Paired by index with kCleanCommands: entry i is the query that tells whether command i took
// effect, so both lists must change together. The last entry also tests for the value "false",
// because that wait is over once the resource no longer shows as unmanaged.
const std::vector<Argv> kCleanChecks = {
    LocationQuery("cli-standby-DUMMY_START"),
    LocationQuery("cli-prefer-DUMMY_START"),
    NvpairQuery("//nvpair[@id=\"INFO_SET-meta_attributes-target-role\" and @name=\"target-role\"]"),
    NvpairQuery("//nvpair[@id=\"CONF_SYNC-meta_attributes-target-role\" and @name=\"target-role\"]"),
    NvpairQuery("//nvpair[@id=\"CHECKPOINT_LAST-meta_attributes-target-role\" and @name=\"target-role\"]"),
    NvpairQuery("//nvpair[@id=\"DRBD-meta_attributes-target-role\" and @name=\"target-role\"]"),
    NvpairQuery("//nvpair[@id=\"DRBD-meta_attributes-is-managed\" and @name=\"is-managed\" and @value=\"false\"]"),
};

// Nothing matches, which is what all seven waits want, so each takes one command and one query:
// fourteen runs and no sleep.
TEST_F(ConstraintsTest, CleanStateRunsItsSevenWaitsInOrder) {
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathCrmResource);
  CibWithoutMatches();
  EXPECT_EQ(0, HACrmCleanState());
  std::vector<Argv> expected;
  for (size_t i = 0; i < kCleanCommands.size(); ++i) {
    expected.push_back(kCleanCommands[i]);
    expected.push_back(kCleanChecks[i]);
  }
  EXPECT_EQ(expected, Runs());
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

TEST_F(ConstraintsTest, CleanStateRunsEveryWaitEvenWhenEachTimesOut) {
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathCrmResource);
  InstallFakeTool(kPathCibadmin).Reply("", 0);  // everything stays: the last wait wants it gone
  EXPECT_EQ(0, HACrmCleanState());
  std::vector<Argv> expected;
  for (size_t i = 0; i < kCleanCommands.size(); ++i)
    for (int run = 0; run < 5; ++run) {
      expected.push_back(kCleanCommands[i]);
      expected.push_back(kCleanChecks[i]);
    }
  EXPECT_EQ(expected, Runs());
  // Seven waits with four pauses each make 28 sleeps of 3 seconds.
  EXPECT_EQ(std::vector<unsigned>(28, 3u), Sleeps());
  // A timeout on an attribute names the resource, not the attribute, so DRBD appears twice: first
  // for target-role, then for is-managed.
  EXPECT_THAT(CrmMessages(),
              ElementsAre("check cli-standby-DUMMY_START timeout", "check cli-prefer-DUMMY_START timeout",
                          "check INFO_SET timeout", "check CONF_SYNC timeout", "check CHECKPOINT_LAST timeout",
                          "check DRBD timeout", "check DRBD timeout"));
}

// A CIB carried over from an older release makes a newer shell's commits fail: each
// constraint the shell could not delete is deleted with cibadmin, warned once per step.
TEST_F(ConstraintsTest, CleanStateDeletesInTheCibTheConstraintsTheShellRefusesToDelete) {
  InstallFakeTool(kPathCrm).Reply("", 1);
  InstallFakeTool(kPathCrmResource);
  // Both constraints stay until cibadmin deletes them; no attribute matches.
  const std::string gone = Path("/tmp/gone-");
  // In both the delete and the query the XPath is the third word, from which grep takes the
  // constraint id. A delete creates an empty marker file for that id, and a query finds the
  // constraint until the marker exists. An nvpair query contains no such id, so it falls through
  // to "no match".
  InstallFakeTool(kPathCibadmin)
      .RunShell(
          "id=$(echo \"$3\" | grep -o 'cli-[a-z]*-DUMMY_START')\n"
          "case \"$1\" in\n"
          "  --delete) : >" +
          gone +
          "$id ;;\n"
          "  -Ql) [ -n \"$id\" ] && [ ! -e " +
          gone + "$id ] && exit 0; exit " + std::to_string(kCibNoMatch) +
          " ;;\n"
          "esac\nexit 0\n");
  EXPECT_EQ(0, HACrmCleanState());
  std::vector<Argv> expected;
  for (const std::string id : {"cli-standby-DUMMY_START", "cli-prefer-DUMMY_START"}) {
    // The shell's delete fails and the query still finds the constraint, so the next attempt goes
    // to cibadmin, whose delete the second query confirms.
    Append(&expected, {{"/usr/bin/crm", "configure", "delete", id},
                       LocationQuery(id),
                       {"/usr/bin/cibadmin", "--delete", "--xpath", "//rsc_location[@id='" + id + "']"},
                       LocationQuery(id)});
  }
  // Starts at 2 because entries 0 and 1 are the two constraints handled above; the attribute
  // commands succeed as usual.
  for (size_t i = 2; i < kCleanCommands.size(); ++i) Append(&expected, {kCleanCommands[i], kCleanChecks[i]});
  EXPECT_EQ(expected, Runs());
  // One retry for each constraint, so one pause each.
  EXPECT_THAT(Sleeps(), ElementsAre(3u, 3u));
  // The 1 after the id is the exit status scripted for the shell.
  EXPECT_THAT(CrmMessages(),
              ElementsAre("/usr/bin/crm configure refused for cli-standby-DUMMY_START: 1, made by /usr/bin/cibadmin",
                          "/usr/bin/crm configure refused for cli-prefer-DUMMY_START: 1, made by /usr/bin/cibadmin"));
}

// ---- the operation lock ----

TEST_F(ConstraintsTest, ChangesGoAheadWhenTheOperationLockIsHeldElsewhere) {
  // A separate process takes the lock and keeps it until told to go. It signals ready only after
  // the lock succeeded, and the lock goes when the process ends.
  ChildProcess holder([](ChildProcess::Control &c) {
    FILE *lock = nullptr;
    if (HAFileLock(&lock, HA_LOCK_CRM_OPERATION, 0) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return 0;
  });
  // Without this wait the calls below could get the lock before the child does.
  ASSERT_TRUE(holder.WaitReady());
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathCrmResource);
  CibWithoutMatches();

  EXPECT_EQ(0, HACrmSetConstraintOnNode(FALSE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_MEMSIZE));
  EXPECT_EQ(0, HACrmCleanState());
  // Two operations try ten times each, one second apart. The CIB waits add no 3-second sleeps,
  // since their first query already satisfies them.
  EXPECT_EQ(std::vector<unsigned>(20, 1u), Sleeps()) << "ten seconds of tries for each lock";
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to lock for setting constraint"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to lock for clean state"));
  // Two runs for the single removal and fourteen for the seven clean-up steps.
  EXPECT_EQ(2u + 14u, Runs().size()) << "the work was done all the same";
  holder.Go();
  EXPECT_EQ(0, holder.Wait());
}

TEST_F(ConstraintsTest, TheOperationLockIsHeldWhileTheCommandRunsAndReleasedAfter) {
  // The create command notes when it finds the lock free.
  const std::string probe = "exec 9>>" + Path(kPathLockCrmOperation) + "; flock -n 9 && : >" + Path("/tmp/free");
  // Only the first run, the create, executes the probe; the query then gets exit 0. With the lock
  // held, flock -n fails and the create exits nonzero, but the call still gives 0 because the
  // query finds the constraint.
  InstallFakeTool(kPathCibadmin).RunShell(probe).Reply("", 0);
  EXPECT_EQ(0, HACrmSetConstraintOnNode(TRUE, NODE_TYPE_LOCAL, CRM_CONSTRAINT_MEMSIZE));
  EXPECT_FALSE(Exists("/tmp/free")) << "held by the caller while the command ran";
  // The same probe run after the call must succeed. This also proves that it can create the file,
  // without which the check before it would mean nothing.
  EXPECT_EQ(0, RunCommand({"/bin/sh", "-c", probe}).exit_code);
  EXPECT_TRUE(Exists("/tmp/free")) << "released on the way out";
}

}  // namespace
}  // namespace kovaha::test
