// SPDX-License-Identifier: LGPL-2.1-or-later
// The main library's loader: the reference count, its repairs, and symbol lookup.
#include <dlfcn.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "fakes/mainlib/fake_main_library.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_bridge.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Unit and message of every captured line, to assert a whole sequence at once.
std::vector<std::pair<std::string, std::string>> UnitMessages() {
  // The checks on priority and level are non-fatal, so a line of another priority fails the test
  // but still goes into the result, and the caller's comparison shows the whole sequence.
  std::vector<std::pair<std::string, std::string>> lines;
  for (const LogLine &line : Logs()) {
    EXPECT_EQ(LOG_ERR, line.priority) << line.text;
    EXPECT_EQ("ERROR", line.level) << line.text;
    lines.emplace_back(line.unit, line.message);
  }
  return lines;
}

// Each test starts with the fake library installed but HA not yet switched on: a test calls
// EnableHa or DisableHa itself. Several tests also write gHADLHandleRef directly, to put the count
// at odds with gHADLHandle.
class MainLibraryLoaderTest : public SandboxTest {
 protected:
  // The base set-up comes first, because the fake library is built on the sandbox's Root().
  void SetUp() override {
    SandboxTest::SetUp();
    mainLibrary = FakeMainLibrary(Root());
    mainLibrary.Install();
  }

  // Switches HA off for KOVAHAIsRunning (the running marker is what made it on).
  void DisableHa() {
    Remove("/tmp/.ha.running");
    WriteFile("/tmp/.ha.not.running", "");
  }

  // The empty root is a placeholder for construction; SetUp assigns the real one before Install is
  // called.
  FakeMainLibrary mainLibrary{""};  // set up with the sandbox
};

// The count goes 0, 1, 2, 1, 0, and the library must stay loaded until the last step.
TEST_F(MainLibraryLoaderTest, CountsReferencesAndUnloadsWithTheLastClose) {
  EnableHa();
  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_EQ(1, gHADLHandleRef);
  void *handle = gHADLHandle;
  ASSERT_NE(nullptr, handle);
  EXPECT_TRUE(mainLibrary.Loaded());

  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_EQ(2, gHADLHandleRef);
  EXPECT_EQ(handle, gHADLHandle);

  KOVAHADlClose();
  EXPECT_EQ(1, gHADLHandleRef);
  EXPECT_EQ(handle, gHADLHandle);
  EXPECT_TRUE(mainLibrary.Loaded());

  KOVAHADlClose();
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  // dlopen keeps a count of its own, so this also shows that two opens and two closes leave no
  // dlopen reference behind.
  EXPECT_FALSE(mainLibrary.Loaded());

  KOVAHADlClose();  // at zero with nothing open: nothing to do
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_THAT(Logs(), IsEmpty());
}

// Disabled HA has its own result, -2 and no log line, apart from the -1 of a failure, which is
// logged.
TEST_F(MainLibraryLoaderTest, WithHaDisabledOpensNothingAndLeavesTheEnvironmentAlone) {
  setenv("PATH", "/bin:/sbin", 1);
  unsetenv("OCF_ROOT");
  DisableHa();

  EXPECT_EQ(-2, KOVAHADlInit());
  // Pointing the variable at itself gives a value that is neither null nor a symbol's address, so
  // a write to it would show, even a write of null.
  void *address = &address;
  EXPECT_EQ(-2, KOVAHADlGetFP("KOVAHAIsHybrid", &address));
  EXPECT_EQ(&address, address);  // untouched

  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_STREQ("/bin:/sbin", getenv("PATH"));
  EXPECT_EQ(nullptr, getenv("OCF_ROOT"));
  EXPECT_THAT(Logs(), IsEmpty());
}

// The HA state decides about opening from the closed state. With the library open, a further open
// and a lookup both succeed and each adds a reference: 1, 2, 3.
TEST_F(MainLibraryLoaderTest, AnOpenLibraryStaysUsableWhenHaIsDisabledMeanwhile) {
  EnableHa();
  ASSERT_EQ(0, KOVAHADlInit());
  DisableHa();
  EXPECT_EQ(0, KOVAHADlInit());
  EXPECT_EQ(2, gHADLHandleRef);
  void *address = nullptr;
  EXPECT_EQ(0, KOVAHADlGetFP("KOVAHAIsHybrid", &address));
  EXPECT_EQ(3, gHADLHandleRef);
}

TEST_F(MainLibraryLoaderTest, OpenPreparesTheEnvironmentFirst) {
  EnableHa();
  setenv("PATH", "/bin", 1);
  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_STREQ("/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin:/usr/local/bin", getenv("PATH"));
  EXPECT_STREQ("/usr/kova/kovaha/lib/ocf/", getenv("OCF_ROOT"));

  // Only the opening from the closed state touches the environment.
  setenv("PATH", "/sbin", 1);
  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_STREQ("/sbin", getenv("PATH"));
}

// The count is set to 0 before the new reference is added: -3 ends as 1, not as -2.
TEST_F(MainLibraryLoaderTest, OpenRepairsANegativeCountAndCountsFromZero) {
  EnableHa();
  gHADLHandleRef = -3;
  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_EQ(1, gHADLHandleRef);
  EXPECT_NE(nullptr, gHADLHandle);
  EXPECT_THAT(UnitMessages(), ElementsAre(Pair("ha_dl_init", "gHADLHandleRef < 0.")));
}

// After two opens the true count would be 2, yet with -1 found there a single close unloads the
// library and leaves 0, not -2.
TEST_F(MainLibraryLoaderTest, CloseRepairsANegativeCountAndClosesTheLibrary) {
  EnableHa();
  ASSERT_EQ(0, KOVAHADlInit());
  ASSERT_EQ(0, KOVAHADlInit());
  gHADLHandleRef = -1;
  KOVAHADlClose();
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_THAT(UnitMessages(), ElementsAre(Pair("ha_dl_close", "gHADLHandleRef < 0.")));
}

// Here the count says closed while the handle is still set. Close must not take the zero as
// nothing to do, or the library would stay loaded.
TEST_F(MainLibraryLoaderTest, CloseClosesAStrayHandle) {
  EnableHa();
  ASSERT_EQ(0, KOVAHADlInit());
  gHADLHandleRef = 0;
  KOVAHADlClose();
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_THAT(UnitMessages(), ElementsAre(Pair("ha_dl_close", "gHADLHandleRef == 0 but gHADLHandle exists.")));
}

// The same mismatch met by an open is no error: the handle is kept, the count goes from 0 to 1 and
// nothing is logged. One close then unloads the library.
TEST_F(MainLibraryLoaderTest, OpenTakesAStrayHandleAsItsReference) {
  EnableHa();
  ASSERT_EQ(0, KOVAHADlInit());
  void *handle = gHADLHandle;
  gHADLHandleRef = 0;
  DisableHa();  // not asked again: the library counts as open
  ASSERT_EQ(0, KOVAHADlInit());
  EXPECT_EQ(1, gHADLHandleRef);
  EXPECT_EQ(handle, gHADLHandle);
  KOVAHADlClose();
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_THAT(Logs(), IsEmpty());
}

// The lookup tries the open itself, so it logs the dlopen failure again and then its own line:
// three lines from two calls.
TEST_F(MainLibraryLoaderTest, AMissingLibraryFailsAndStaysClosed) {
  EnableHa();
  Remove("/lib/libkovaha.so");
  EXPECT_EQ(-1, KOVAHADlInit());
  void *address = nullptr;
  EXPECT_EQ(-1, KOVAHADlGetFP("KOVAHAIsHybrid", &address));
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_THAT(UnitMessages(),
              ElementsAre(Pair("ha_dl_init", "Failed to dlopen.\n"), Pair("ha_dl_init", "Failed to dlopen.\n"),
                          Pair("ha_dl_get_fp", "Failed to KOVAHADlGetFP: KOVAHAIsHybrid.\n")));
}

// A successful lookup leaves its reference with the caller, who has to give it back with
// KOVAHADlClose. The address is compared before that close, while the handle is still valid.
TEST_F(MainLibraryLoaderTest, LookupKeepsAReferenceAndGivesTheSymbolsAddress) {
  EnableHa();
  void *address = nullptr;
  ASSERT_EQ(0, KOVAHADlGetFP("HAGetOverviewStatus", &address));
  EXPECT_EQ(1, gHADLHandleRef);
  EXPECT_EQ(dlsym(gHADLHandle, "HAGetOverviewStatus"), address);
  EXPECT_NE(nullptr, address);
  KOVAHADlClose();
  EXPECT_FALSE(mainLibrary.Loaded());
}

// A failed lookup drops the reference it took, so the caller has nothing to close: the count
// returns to 0 here, and to 1 below, where one was already held.
TEST_F(MainLibraryLoaderTest, AMissingSymbolGivesBackTheReferenceAndIsNamed) {
  mainLibrary.Install(FakeMainLibrary::kWithoutUpgradeHandle);
  EnableHa();
  void *address = nullptr;
  EXPECT_EQ(-1, KOVAHADlGetFP("KOVAHAUpgradeHandle", &address));
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_FALSE(mainLibrary.Loaded());

  // With a reference held the count comes back to it and the library stays.
  ASSERT_EQ(0, KOVAHADlKeepHandle());
  EXPECT_EQ(-1, KOVAHADlGetFP("KOVAHAUpgradeHandle", &address));
  EXPECT_EQ(1, gHADLHandleRef);
  EXPECT_TRUE(mainLibrary.Loaded());
  KOVAHADlKeepHandleRelease();
  EXPECT_FALSE(mainLibrary.Loaded());

  const std::pair<std::string, std::string> failure{"ha_dl_get_fp", "Failed to KOVAHADlGetFP: KOVAHAUpgradeHandle.\n"};
  EXPECT_THAT(UnitMessages(), ElementsAre(failure, failure));
}

// Bad arguments are refused before the library is opened, so the count stays 0 although HA is on
// and the library is there to load.
TEST_F(MainLibraryLoaderTest, LookupRefusesAMissingNameOrOutPointerWithoutOpening) {
  EnableHa();
  EXPECT_EQ(-1, KOVAHADlGetFP("KOVAHAIsHybrid", nullptr));
  // The recorded error is checked here, before the second refused call could set it again.
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  EXPECT_STREQ("ha_dl_get_fp", KVLIBErrorGetFile());
  void *address = &address;
  EXPECT_EQ(-1, KOVAHADlGetFP(nullptr, &address));
  EXPECT_EQ(&address, address);

  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_EQ(nullptr, gHADLHandle);
  EXPECT_FALSE(mainLibrary.Loaded());
  // A null name is still logged, with (null) in its place.
  EXPECT_THAT(UnitMessages(), ElementsAre(Pair("ha_dl_get_fp", "Failed to KOVAHADlGetFP: KOVAHAIsHybrid.\n"),
                                          Pair("ha_dl_get_fp", "Failed to KOVAHADlGetFP: (null).\n")));
}

}  // namespace
}  // namespace kovaha::test
