// SPDX-License-Identifier: LGPL-2.1-or-later
// Removing the other node: the unbind message, the waits for offline and lost, the deletion
// passes and the constraints lifted on every path, against fake tools; the waits of about
// fifteen and a half minutes run on the sleep capture.
#include <errno.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "crm/crm_internal.h"
#include "crm/placement_fixture.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kPeerLost[] = "1 nodeA member\n2 nodeB lost\n";
constexpr char kPeerMember[] = "1 nodeA member\n2 nodeB member\n";
constexpr char kMembership[] = "/tmp/membership";  // what the fake crm_node --list prints

const Argv kList = {"/usr/bin/crm_node", "--list"};

// The seven commands of one deletion pass for nodeB, whose replication address is
// 169.254.1.2.
std::vector<Argv> DeletionPass(const std::string &nodeId = "33685161") {
  // The order is part of what the tests compare. Entry 3, the crm_node -R run, is picked out by
  // index in the node id test, so moving it breaks that test.
  return {{"/usr/bin/crm", "-F", "node", "fence", "nodeB"},
          {"/usr/bin/crm", "-F", "node", "clearstate", "nodeB"},
          {"/usr/bin/crm", "node", "delete", "nodeB"},
          {"/usr/bin/crm_node", "-R", nodeId, "--force"},
          {"/usr/bin/cibadmin", "--delete", "--obj_type", "nodes", "--crm_xml", "<node uname=\"nodeB\"/>"},
          {"/usr/bin/cibadmin", "--delete", "--obj_type", "status", "--crm_xml", "<node_state uname=\"nodeB\"/>"},
          {"/usr/bin/corosync-objctl", "-d", "runtime.totem.pg.mrp.srp.members.nodeB"}};
}

// Starts from a peer that has already gone: the monitor shows nodeB offline and the membership
// shows it lost, so both waits end at their first test. A test that wants a slower or failing
// removal replaces one of these answers before it calls HACrmRemoveRemote.
class RemoteRemovalTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    InstallFakeTool(kPathCrm);
    InstallFakeTool(kPathCorosyncObjctl);
    CibWithoutMatches();
    Membership(kPeerLost);
    // The script reads the membership file at each run, so Membership() changes the answer without
    // installing the tool again. Other crm_node runs, the message and -R, print nothing and
    // succeed.
    InstallFakeTool(kPathCrmNode).RunShell("[ \"$1\" = --list ] && exec cat " + Path(kMembership) + "; exit 0");
    Monitor("nodeA: ONLINE\nnodeB: OFFLINE\n");
  }
  void Membership(const std::string &list) { WriteFile(kMembership, list); }
  // The runs that change or ask the cluster (the monitor's runs left out).
  std::vector<Argv> ClusterRuns() const { return Runs({kPathCrmNode, kPathCrm, kPathCorosyncObjctl, kPathCibadmin}); }
  // The two blanks after UNBIND belong to the message and count towards its length, so the fixed
  // part takes 8 characters.
  static Argv Message(const std::string &arg) {
    return {"/usr/bin/crm_node", "--node", "nodeB", "--mesg", "UNBIND  " + arg};
  }
};

TEST_F(RemoteRemovalTest, APeerAlreadyGoneTakesOnePassAndOneConfirmation) {
  EXPECT_EQ(0, HACrmRemoveRemote("bye"));
  std::vector<Argv> expected = {Message("bye"), kList};
  Append(&expected, DeletionPass());
  // The first listing shows the peer gone, and the second, 30 seconds later, confirms it; the
  // removal counts as done after both.
  Append(&expected, {kList, kList});
  Append(&expected, ConstraintsLifted());
  EXPECT_EQ(expected, ClusterRuns());
  EXPECT_THAT(Sleeps(), ElementsAre(30u));
  std::vector<std::string> lines = {"HAUnbindRemote", "waiting remote offline:nodeB:6....",
                                    "waiting remote lost:nodeB..."};
  Append(&lines, ConstraintsLiftedLines());
  EXPECT_EQ(lines, CrmMessages());
  EXPECT_TRUE(Logged(LOG_WARNING, "HAUnbindRemote"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "waiting remote offline:nodeB:6...."));
  EXPECT_EQ(2u, Runs({kPathCrmMon}).size()) << "the progress line's status, then one reading of the peer's status";
}

TEST_F(RemoteRemovalTest, APeerThatStaysTakesBothWaitsAndTwelvePassesAndStillGivesZero) {
  Monitor("nodeA: ONLINE\nnodeB: ONLINE\n");
  Membership(kPeerMember);
  EXPECT_EQ(0, HACrmRemoveRemote("bye"));

  std::vector<Argv> expected = {Message("bye")};
  // The lost wait lists the membership once per test, 302 times. The offline wait leaves no trace
  // here, since it asks the monitor, whose runs ClusterRuns() leaves out.
  expected.insert(expected.end(), 302, kList);
  // A listing that still shows the peer is not followed by a confirmation, so a single kList comes
  // after each pass.
  for (int pass = 0; pass < 12; ++pass) {
    Append(&expected, DeletionPass());
    expected.push_back(kList);
  }
  Append(&expected, ConstraintsLifted());
  EXPECT_EQ(expected, ClusterRuns());
  EXPECT_EQ(302u + 11u, Runs({kPathCrmMon}).size()) << "one test each, one more per progress line";

  // Each wait sleeps one second between its 302 tests, so 301 times, and the two waits together
  // give 602. The passes sleep 30 seconds between them and not after the last, hence 11 sleeps for
  // 12 passes.
  std::vector<unsigned> sleeps(302 + 301 - 1, 1u);
  sleeps.insert(sleeps.end(), 11, 30u);
  EXPECT_EQ(sleeps, Sleeps()) << "602 s and 11 x 30 s: about 15 1/2 minutes";

  std::vector<std::string> lines = {"HAUnbindRemote"};
  // A progress line comes at the first test and at every thirtieth after it: tests 0, 30 and so on
  // up to 300, which makes 11 lines per wait.
  for (int test = 0; test < 302; test += 30) lines.push_back("waiting remote offline:nodeB:3....");
  lines.push_back("Timed out on waiting remote offline: nodeB");
  for (int test = 0; test < 302; test += 30) lines.push_back("waiting remote lost:nodeB...");
  lines.push_back("Timed out on waiting remote lost: nodeB");
  lines.push_back("Timed out on waiting remote info deleted: nodeB");
  Append(&lines, ConstraintsLiftedLines());
  EXPECT_EQ(lines, CrmMessages());
  EXPECT_TRUE(Logged(LOG_ERR, "Timed out on waiting remote info deleted: nodeB"));
}

TEST_F(RemoteRemovalTest, APeerSeenAgainAtTheConfirmationTakesAnotherPass) {
  // crm_node runs: the message, the lost wait's listing, pass 1 (-R, listing, confirmation),
  // pass 2 (-R, listing, confirmation).
  InstallFakeTool(kPathCrmNode)
      .Reset()
      .Reply("")
      .Reply(kPeerLost)
      .Reply("")
      .Reply(kPeerLost)
      .Reply(kPeerMember)
      .Reply("")
      .Reply(kPeerLost);
  // Seven replies are scripted for eight crm_node runs: the last one repeats, so it serves both
  // the listing and the confirmation of pass 2.
  EXPECT_EQ(0, HACrmRemoveRemote("bye"));
  std::vector<Argv> expected = {Message("bye"), kList};
  for (int pass = 0; pass < 2; ++pass) {
    Append(&expected, DeletionPass());
    Append(&expected, {kList, kList});
  }
  Append(&expected, ConstraintsLifted());
  EXPECT_EQ(expected, ClusterRuns());
  // One sleep before each of the two confirmations and one between the passes.
  EXPECT_THAT(Sleeps(), ElementsAre(30u, 30u, 30u));
  EXPECT_TRUE(NotLogged("Timed out on waiting remote info deleted: nodeB"));
}

TEST_F(RemoteRemovalTest, AFailingListingEndsTheLostWaitAndLeavesEveryPassUndone) {
  InstallFakeTool(kPathCrmNode).Reset().RunShell("[ \"$1\" = --list ] && exit 1; exit 0");
  EXPECT_EQ(0, HACrmRemoveRemote("bye"));
  // One failure in the lost wait, which gives up at once without a sleep, and one after each of
  // the twelve passes: 1 + 12 = 13. A listing that fails is not taken as proof that the peer is
  // gone.
  EXPECT_EQ(13, LogCount(LOG_ERR, "Failed to get all locations"));
  EXPECT_TRUE(Logged(LOG_ERR, "Timed out on waiting remote info deleted: nodeB"));
  EXPECT_EQ(std::vector<unsigned>(11, 30u), Sleeps());
}

TEST_F(RemoteRemovalTest, TheNodeIdComesFromThePeersReplicationAddress) {
  const struct {
    const char *address;
    const char *nodeId;
  } cases[] = {{"169.254.1.1", "16907945"}, {"169.254.1.2", "33685161"}, {"", "33685161"}, {"10.0.0.2", "33685161"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.address);
    WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip1", c.address}});
    // The cached copy of the configuration has to go, or a case could still be answered from the
    // previous address.
    Remove(kPathHaConfCache);
    ClearToolCalls();
    EXPECT_EQ(0, HACrmRemoveRemote("bye"));
    EXPECT_THAT(Runs({kPathCrmNode}), ElementsAre(Message("bye"), kList, DeletionPass(c.nodeId)[3], kList, kList));
  }
}

TEST_F(RemoteRemovalTest, TheLongestArgumentThatFitsIsSentWhole) {
  // The whole message may take 1023 characters: 8 for the fixed part and 1015 for the argument.
  // kTooLong below is one longer and is refused.
  const std::string arg(1023 - 8, 'x');
  EXPECT_EQ(0, HACrmRemoveRemote(arg.c_str()));
  EXPECT_EQ(Message(arg), ClusterRuns().at(0));
}

// ---- early failures: nothing sent or deleted, the remote constraints lifted all the same ----

struct EarlyCase {
  const char *label;
  std::vector<std::pair<std::string, std::string>> conf;
  std::string arg;
  bool nullArg;
  std::vector<std::string> lines;    // after "HAUnbindRemote", before the constraint lines
  std::vector<std::string> sbLines;  // in place of lifting RULE_SB_nodeB
};

const std::vector<std::string> kSbLifted = {"Remove constraint RULE_SB_nodeB"};
const std::vector<std::string> kSbWithoutHost = {"Failed to get host name of node type 2"};
const std::vector<std::string> kSbUnsafeHost = {strerror(EINVAL), "Failed to get host name of node type 2"};

void PrintTo(const EarlyCase &c, std::ostream *os) { *os << c.label; }

class EarlyFailureTest : public RemoteRemovalTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyFailureTest, FailsWithoutSendingAndStillLiftsTheRemoteConstraints) {
  const EarlyCase &c = GetParam();
  WriteHaConf(c.conf);
  EXPECT_EQ(-1, HACrmRemoveRemote(c.nullArg ? nullptr : c.arg.c_str()));

  std::vector<std::string> lines = {"HAUnbindRemote"};
  Append(&lines, c.lines);
  // The constraint's name ends in the peer's host name, so without a usable host1 its removal
  // cannot be put together and a message stands in its place. The other constraints are still
  // lifted, so just the RULE_SB_ run is taken out of the expected ones.
  const bool sbLifted = c.sbLines == kSbLifted;
  std::vector<Argv> runs;
  for (const Argv &run : ConstraintsLifted())
    if (sbLifted || run[3].find("RULE_SB_") == std::string::npos) runs.push_back(run);
  for (const std::string &line : ConstraintsLiftedLines()) {
    // Swapped in place rather than appended, so the order of the messages is checked too.
    if (line == kSbLifted[0]) {
      Append(&lines, c.sbLines);
    } else {
      lines.push_back(line);
    }
  }
  EXPECT_EQ(runs, ClusterRuns());
  EXPECT_EQ(lines, CrmMessages());
  EXPECT_THAT(Sleeps(), IsEmpty());
}

const std::vector<std::pair<std::string, std::string>> kNoHost1 = {{"host0", "nodeA"}, {"drbd_ip1", "169.254.1.2"}};
const std::vector<std::pair<std::string, std::string>> kEmptyHost1 = {
    {"host0", "nodeA"}, {"host1", ""}, {"drbd_ip1", "169.254.1.2"}};
// Put between the quotes of an XML attribute, this name would close the attribute and its element
// and open another one, so it has to be refused before a tool sees it.
const std::vector<std::pair<std::string, std::string>> kUnsafeHost1 = {
    {"host0", "nodeA"}, {"host1", "nodeB\"/><x y=\""}, {"drbd_ip1", "169.254.1.2"}};
const std::vector<std::pair<std::string, std::string>> kNoDrbdIp = {{"host0", "nodeA"}, {"host1", "nodeB"}};
const std::vector<std::pair<std::string, std::string>> kPair = {
    {"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip1", "169.254.1.2"}};
const std::string kTooLong(1023 - 8 + 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyFailureTest,
    ::testing::Values(
        EarlyCase{"NoRemoteHostName", kNoHost1, "bye", false, {"Failed to get remote hostname"}, kSbWithoutHost},
        EarlyCase{"EmptyRemoteHostName", kEmptyHost1, "bye", false, {"No remote already"}, kSbWithoutHost},
        EarlyCase{"UnsafeHostName",
                  kUnsafeHost1,
                  "bye",
                  false,
                  {strerror(EINVAL), "Failed to get remote hostname"},
                  kSbUnsafeHost},
        EarlyCase{
            "MessageTooLong", kPair, kTooLong, false, {"Failed to prepare ais msg [" + kTooLong + "]"}, kSbLifted},
        EarlyCase{"NullArgument", kPair, "", true, {strerror(EINVAL)}, kSbLifted},
        EarlyCase{"NoReplicationAddress", kNoDrbdIp, "bye", false, {"Failed to get remote hostname"}, kSbLifted}),
    [](const ::testing::TestParamInfo<EarlyCase> &info) { return std::string(info.param.label); });

// ---- the membership listing ----

TEST_F(RemoteRemovalTest, TheMembershipListsTheNamesOfMembersNotLost) {
  // In the first reply nodeB is lost, nodeC's line has four fields, nodeD's has two and nodeA is
  // named twice, which leaves nodeA and nodeE: a result of 2. The second reply is the failure for
  // the second call.
  InstallFakeTool(kPathCrmNode)
      .Reset()
      .Reply("  1 nodeA member  \n\n2 nodeB lost\n3 nodeC member extra\n4 nodeD\n5 nodeA member\n6 nodeE  member\n")
      .Reply("", 1);
  // The old entry must be gone after a success: the set is replaced, not added to.
  std::set<std::string> members = {"old"};
  EXPECT_EQ(2, CrmGetNodeList(&members));
  EXPECT_EQ(std::set<std::string>({"nodeA", "nodeE"}), members)
      << "three fields only, blanks between them of any number, a name once";
  EXPECT_EQ(-1, CrmGetNodeList(&members));
  EXPECT_EQ(std::set<std::string>({"nodeA", "nodeE"}), members) << "left as it was on failure";
}

}  // namespace
}  // namespace kovaha::test
