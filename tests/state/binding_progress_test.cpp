// SPDX-License-Identifier: LGPL-2.1-or-later
// Binding and unbinding steps in the status file, and whether a binding is in progress.
#include <string>

#include "harness/harness.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

// Checks how binding and unbinding steps are kept in one status file, and how that file and a
// marker file together decide whether a binding is in progress. Each setter writes its own key and
// leaves the other's alone; the getters turn the text back into a number, and a missing key gives
// -1, a zeroed output and a logged error. The marker alone makes HAIsBinding answer 1; without it
// the stored binding step decides.
constexpr char kStatus[] = "/tmp/.ha.status";
constexpr char kPassiveMarker[] = "/tmp/.ha_passive_is_binding";

class BindingProgressTest : public SandboxTest {};

TEST_F(BindingProgressTest, StepsAreStoredAsQuotedDecimalsAndReadBack) {
  EXPECT_EQ(0, BindingProgressSet(static_cast<_tag_BindingProgress>(5)));
  EXPECT_EQ(0, UnbindingProgressSet(static_cast<_tag_UnbindingProgress>(2)));
  EXPECT_EQ("BINDING=\"5\"\nUNBINDING=\"2\"\n", ReadFile(kStatus));

  // Setting a key again replaces its value where it stands: BINDING stays first and UNBINDING
  // keeps 2. The negative step shows that the sign survives the trip through text.
  EXPECT_EQ(0, BindingProgressSet(static_cast<_tag_BindingProgress>(-3)));
  EXPECT_EQ("BINDING=\"-3\"\nUNBINDING=\"2\"\n", ReadFile(kStatus));

  _tag_BindingProgress binding;
  _tag_UnbindingProgress unbinding;
  EXPECT_EQ(0, BindingProgressGet(&binding));
  EXPECT_EQ(-3, binding);
  EXPECT_EQ(0, UnbindingProgressGet(&unbinding));
  EXPECT_EQ(2, unbinding);
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(BindingProgressTest, ValuesAreReadLikeAtoi) {
  const struct {
    const char *stored;
    int step;
  } cases[] = {{"done", 0}, {"12abc", 12}, {"+4", 4}};
  for (const auto &c : cases) {
    WriteFile(kStatus, std::string("OTHER=\"x\"\nBINDING=\"") + c.stored + "\"\n");
    // Starts at 99, which no case expects, so the 0 for "done" must have been written by the
    // getter.
    _tag_BindingProgress step = static_cast<_tag_BindingProgress>(99);
    EXPECT_EQ(0, BindingProgressGet(&step)) << c.stored;
    EXPECT_EQ(c.step, step) << c.stored;
  }
}

TEST_F(BindingProgressTest, MissingKeyIsLoggedWithThePlatformErrorAndReadsAsZero) {
  WriteFile(kStatus, "OTHER=\"1\"\n");
  // Preset to 9 so that the zeros below can only come from the getters, which clear the output
  // even when they return -1.
  _tag_BindingProgress binding = static_cast<_tag_BindingProgress>(9);
  _tag_UnbindingProgress unbinding = static_cast<_tag_UnbindingProgress>(9);
  EXPECT_EQ(-1, BindingProgressGet(&binding));
  EXPECT_EQ(0, binding);
  EXPECT_EQ(-1, UnbindingProgressGet(&unbinding));
  EXPECT_EQ(0, unbinding);
  EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to get binding progress [0x")));
  EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to get unbinding progress [0x")));

  Remove(kStatus);
  EXPECT_EQ(-1, BindingProgressGet(&binding));
  // The status file is gone by now, so this covers a null output on the failing path only.
  EXPECT_EQ(-1, BindingProgressGet(nullptr));
}

TEST_F(BindingProgressTest, FailedWriteIsLogged) {
  // A file where the status file's folder belongs: nothing can be made there.
  Remove("/tmp");
  WriteFile("/tmp", "");
  EXPECT_EQ(-1, BindingProgressSet(static_cast<_tag_BindingProgress>(1)));
  EXPECT_EQ(-1, UnbindingProgressSet(static_cast<_tag_UnbindingProgress>(1)));
  EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to set binding progress [0x")));
  EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to set unbinding progress [0x")));
}

// One state of the two files with the expected answer. A null status differs from a file without
// the key: both answer 0, but only the latter logs an error.
struct IsBindingCase {
  const char *label;
  bool passiveMarker;
  const char *status;  // content of the status file, or null for none
  int binding;
  bool logged;  // the failed read is logged
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const IsBindingCase &c, std::ostream *os) { *os << c.label; }

class IsBindingTest : public SandboxTest, public ::testing::WithParamInterface<IsBindingCase> {};

TEST_P(IsBindingTest, Answers) {
  const IsBindingCase &c = GetParam();
  if (c.passiveMarker) WriteFile(kPassiveMarker, "");
  if (c.status != nullptr) WriteFile(kStatus, c.status);
  EXPECT_EQ(c.binding, HAIsBinding());
  if (c.logged) {
    EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to get binding progress [0x")));
  } else {
    // Silence is part of the answer: an absent status file is a normal state, not an error.
    EXPECT_THAT(LogMessages(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(States, IsBindingTest,
                         ::testing::Values(IsBindingCase{"NothingRecorded", false, nullptr, 0, false},
                                           IsBindingCase{"StepInProgress", false, "BINDING=\"3\"\n", 1, false},
                                           IsBindingCase{"StepZero", false, "BINDING=\"0\"\n", 1, false},
                                           IsBindingCase{"StepNotANumber", false, "BINDING=\"done\"\n", 1, false},
                                           IsBindingCase{"StepDone", false, "BINDING=\"7\"\n", 0, false},
                                           IsBindingCase{"NoBindingKey", false, "UNBINDING=\"2\"\n", 0, true},
                                           IsBindingCase{"PassiveMarkerAlone", true, nullptr, 1, false},
                                           IsBindingCase{"PassiveMarkerOverDone", true, "BINDING=\"7\"\n", 1, false}),
                         [](const ::testing::TestParamInfo<IsBindingCase> &info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace kovaha::test
