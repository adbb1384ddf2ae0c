// SPDX-License-Identifier: LGPL-2.1-or-later
// The space-expansion marker and the fake DRBD role markers.
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_peer.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kovaha::test {
namespace {

// Checks two kinds of marker under /tmp/ha: the file that names the space being expanded, and the
// pair of empty files whose presence stands for the fake DRBD role. Tests plant files or links
// directly to build states the setters would not leave, call the function, then look at the files
// and the log. The role is not held anywhere but in those files, as far as the tests go, so
// RoleMarkers reads them afresh each time.
class SpaceMarkersTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The marker functions do not make this folder themselves; without it they fail, as
    // ExpansionMarkerWithoutItsFolder shows.
    MakeDir("/tmp/ha");
  }

  // Which role markers exist, as "primary", "secondary", both or none.
  std::vector<std::string> RoleMarkers() const {
    // Primary is looked for first, which fixes the order when both exist.
    std::vector<std::string> present;
    if (Exists(kPathFakeDrbdPrimary)) present.push_back("primary");
    if (Exists(kPathFakeDrbdSecondary)) present.push_back("secondary");
    return present;
  }
};

TEST_F(SpaceMarkersTest, ExpansionMarkerNamesTheLatestSpaceOnly) {
  EXPECT_EQ(0, HASpaceExpandResizePre("/volume1"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "HA expand space pre [/volume1]"));
  EXPECT_EQ("[Information]\n\texpandSpace=/volume1\n\n", ReadFile(kPathExpandingSpace));
  EXPECT_EQ(0, HASpaceExpandResizePre("/volume2"));
  // The second call leaves one section with one space: the file is begun anew, not added to.
  EXPECT_EQ("[Information]\n\texpandSpace=/volume2\n\n", ReadFile(kPathExpandingSpace));
}

// A space the marker cannot name is refused before anything is touched: the marker of the
// expansion under way stays, and none is made when there was none.
TEST_F(SpaceMarkersTest, ExpansionMarkerNeedsASpaceItCanName) {
  // A line break in the name would end the marker's line early, so "v\nx" would read back as "v".
  const char *const refused[] = {"", nullptr, "v\nx", "v\rx", "\n"};
  WriteFile(kPathExpandingSpace, "[Information]\n\texpandSpace=/volume1\n\n");
  for (const char *space : refused) EXPECT_EQ(-1, HASpaceExpandResizePre(space));
  EXPECT_EQ(5, LogCount(LOG_ERR, "error parameter"));
  // Five refusals and five lines: the notice that announces an expansion is not written for a
  // refused space.
  EXPECT_EQ(5u, Logs().size());
  EXPECT_EQ("[Information]\n\texpandSpace=/volume1\n\n", ReadFile(kPathExpandingSpace));

  Remove(kPathExpandingSpace);
  // The same refusals once more without a marker, to show that none is created on the way to
  // failing.
  for (const char *space : refused) EXPECT_EQ(-1, HASpaceExpandResizePre(space));
  EXPECT_FALSE(Exists(kPathExpandingSpace));
}

TEST_F(SpaceMarkersTest, ExpansionMarkerReplacesAPlantedLink) {
  // The link's target does not exist, so a write that followed the link would give itself away by
  // creating it.
  Symlink(kPathExpandingSpace, Path("/etc/planted"));
  EXPECT_EQ(0, HASpaceExpandResizePre("/volume1"));
  EXPECT_FALSE(Exists("/etc/planted"));
  EXPECT_EQ("[Information]\n\texpandSpace=/volume1\n\n", ReadFile(kPathExpandingSpace));
}

TEST_F(SpaceMarkersTest, ExpansionMarkerWithoutItsFolder) {
  Remove("/tmp/ha");
  EXPECT_EQ(-1, HASpaceExpandResizePre("/volume1"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to touch file " + Path(kPathExpandingSpace)));
}

TEST_F(SpaceMarkersTest, RoleTransitionsKeepOneMarker) {
  EXPECT_EQ(FAKE_DRBD_ROLE_NONE, HANoSpaceFakeDRBDRoleGet());
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY));
  EXPECT_THAT(RoleMarkers(), ElementsAre("primary"));
  EXPECT_EQ(FAKE_DRBD_ROLE_PRIMARY, HANoSpaceFakeDRBDRoleGet());
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_SECONDARY));
  EXPECT_THAT(RoleMarkers(), ElementsAre("secondary"));
  EXPECT_EQ(FAKE_DRBD_ROLE_SECONDARY, HANoSpaceFakeDRBDRoleGet());
  // Removing the other role's marker must cope with its absence: the primary marker is already
  // gone here.
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_SECONDARY));  // set again: still there
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY));
  EXPECT_THAT(RoleMarkers(), ElementsAre("primary"));
  EXPECT_EQ("", ReadFile(kPathFakeDrbdPrimary));
  // The log gives the role by its number, 1 and 2 being the two that can be set.
  EXPECT_TRUE(Logged(LOG_NOTICE, "Set fake drbd to 1"));
  EXPECT_TRUE(Logged(LOG_NOTICE, "Set fake drbd to 2"));
}

TEST_F(SpaceMarkersTest, BothMarkersReadAsPrimary) {
  // Written by hand, since setting a role removes the other marker and would not leave both.
  WriteFile(kPathFakeDrbdPrimary, "");
  WriteFile(kPathFakeDrbdSecondary, "");
  EXPECT_EQ(FAKE_DRBD_ROLE_PRIMARY, HANoSpaceFakeDRBDRoleGet());
}

TEST_F(SpaceMarkersTest, OtherRolesAreRefusedAndTouchNothing) {
  // An existing marker shows that the role is checked before the opposite marker is removed.
  WriteFile(kPathFakeDrbdSecondary, "");
  for (int role : {0, 3}) {
    SCOPED_TRACE(role);
    ClearLogs();
    EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleSet(static_cast<FAKE_DRBD_ROLE>(role)));
    // The notice comes before the check, so a refused role is announced too and then reported as
    // an error.
    EXPECT_THAT(LogMessages(), ElementsAre("Set fake drbd to " + std::to_string(role), "parameter error"));
    EXPECT_EQ(LOG_NOTICE, Logs()[0].priority);
    EXPECT_EQ(LOG_ERR, Logs()[1].priority);
    EXPECT_THAT(RoleMarkers(), ElementsAre("secondary"));
  }
}

TEST_F(SpaceMarkersTest, PlantedLinkIsReplacedNotFollowed) {
  WriteFile(kPathFakeDrbdSecondary, "");
  Symlink(kPathFakeDrbdPrimary, Path("/etc/planted"));
  // The secondary marker has to go as well, so replacing the link and switching the role happen in
  // one call.
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY));
  EXPECT_FALSE(Exists("/etc/planted"));
  EXPECT_THAT(RoleMarkers(), ElementsAre("primary"));
  EXPECT_EQ("", ReadFile(kPathFakeDrbdPrimary));  // a file of its own, not the link
}

TEST_F(SpaceMarkersTest, ClearRemovesBothAndReportsTheSecondary) {
  WriteFile(kPathFakeDrbdPrimary, "");
  WriteFile(kPathFakeDrbdSecondary, "");
  EXPECT_EQ(0, HANoSpaceFakeDRBDRoleClear());
  EXPECT_THAT(RoleMarkers(), IsEmpty());
  WriteFile(kPathFakeDrbdPrimary, "");
  // With only the primary present the result is -1, yet that marker is removed all the same: the
  // result tells about the secondary alone.
  EXPECT_EQ(-1, HANoSpaceFakeDRBDRoleClear());
  EXPECT_THAT(RoleMarkers(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
