// SPDX-License-Identifier: LGPL-2.1-or-later
// The calls forwarded into the main library.
#include <errno.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakes/mainlib/fake_main_library.h"
#include "harness/harness.h"
#include "kovaha_bridge.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One bridged call, driven the same way for all three.
struct Bridged {
  const char *name;  // looked up in the main library
  // Decides how many words ExpectedCall puts in the expected record. KOVAHAUpgradeHandle takes one
  // argument, so its lambda drops the second and the record must not show it.
  bool twoArgs;
  // When false, the 0 from the lambda is only filler for the common signature, so the tests must
  // not compare it with anything.
  bool hasResult;
  int (*call)(void *, void *);  // the bridged call; 0 for the one without a result
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Bridged. A bridged call added here is picked up by the loops below, but the tests that expect
// three recorded calls need their number raised too.
const Bridged kBridged[] = {
    {"KOVAHAIsHybrid", true, true, [](void *a, void *b) { return KOVAHAIsHybridDL(a, b); }},
    {"HAGetOverviewStatus", true, false,
     [](void *a, void *b) {
       KOVAHAGetOverviewStatusDL(a, b);
       return 0;
     }},
    {"KOVAHAUpgradeHandle", false, true, [](void *a, void *) { return KOVAHAUpgradeHandleDL(a); }},
};

// Each byte differs, so an argument that was cut short or mixed up on its way shows in the
// recorded call. It is passed as a plain word and points at nothing.
void *const kWord = reinterpret_cast<void *>(static_cast<uintptr_t>(0x1122334455667788ULL));

// Builds the line the fake library should have recorded: the name, then one word per argument,
// separated by single spaces. For KOVAHAUpgradeHandle arg2 is ignored.
std::string ExpectedCall(const Bridged &b, void *arg1, void *arg2) {
  std::string line = std::string(b.name) + " " + FakeMainLibrary::Word(arg1);
  if (b.twoArgs) line += " " + FakeMainLibrary::Word(arg2);
  return line;
}

class BridgedCallsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Only the fake is prepared here. Each test installs it itself, because one of them needs the
    // variant that lacks a function.
    mainLibrary = FakeMainLibrary(Root());
  }

  FakeMainLibrary mainLibrary{""};  // set up with the sandbox
};

TEST_F(BridgedCallsTest, ForwardsTheArgumentsAndReturnsTheResultThenUnloads) {
  mainLibrary.Install();
  EnableHa();
  // Raised before each use, so the three rows are given 41, 42 and 43, and a result left over from
  // the previous row cannot pass.
  int result = 40;
  for (const Bridged &b : kBridged) {
    mainLibrary.WillReturn(b.name, ++result);  // a different result for each
    int local = 0;
    // Clears the record of the previous row, since ElementsAre below accepts exactly one line.
    Remove("/mainlib/calls");
    // The address of local differs from kWord, so swapped arguments would be noticed.
    int got = b.call(kWord, &local);
    if (b.hasResult) {
      EXPECT_EQ(result, got) << b.name;
    }
    EXPECT_THAT(mainLibrary.Calls(), ElementsAre(ExpectedCall(b, kWord, &local))) << b.name;
    EXPECT_EQ(0, gHADLHandleRef) << b.name;
    EXPECT_EQ(nullptr, gHADLHandle) << b.name;
    EXPECT_FALSE(mainLibrary.Loaded()) << b.name;
  }
  // The bridge also answers -1 when it cannot make the call, so the empty log below is what helps
  // tell this result from a failed lookup.
  mainLibrary.WillReturn("KOVAHAIsHybrid", -1);  // passed through like any other result
  EXPECT_EQ(-1, KOVAHAIsHybridDL(nullptr, nullptr));
  EXPECT_THAT(Logs(), IsEmpty());
}

// HA is left off by not calling EnableHa. For the call without a result, the empty call record is
// the only sign that nothing was forwarded.
TEST_F(BridgedCallsTest, WithHaDisabledNothingIsCalled) {
  mainLibrary.Install();
  for (const Bridged &b : kBridged) {
    int got = b.call(kWord, kWord);
    if (b.hasResult) {
      EXPECT_EQ(-1, got) << b.name;
    }
  }
  EXPECT_THAT(mainLibrary.Calls(), IsEmpty());
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_THAT(Logs(), IsEmpty());
}

TEST_F(BridgedCallsTest, ANameTheLibraryLacksFailsWithOneLineAndTheCountWhereItWas) {
  mainLibrary.Install(FakeMainLibrary::kWithoutUpgradeHandle);
  EnableHa();
  EXPECT_EQ(-1, KOVAHAUpgradeHandleDL(kWord));
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_FALSE(mainLibrary.Loaded());
  EXPECT_THAT(mainLibrary.Calls(), IsEmpty());
  // ElementsAre with one message also proves that the bridged call adds no line of its own to the
  // one from the lookup.
  EXPECT_THAT(LogMessages(), ElementsAre("Failed to KOVAHADlGetFP: KOVAHAUpgradeHandle.\n"));
}

TEST_F(BridgedCallsTest, AKeptHandleKeepsTheLibraryLoadedBetweenCalls) {
  mainLibrary.Install();
  EnableHa();
  // Holds one reference for the whole loop, so each bridged call takes the count from 1 to 2 and
  // back to 1 and never reaches the zero that unloads.
  ASSERT_EQ(0, KOVAHADlKeepHandle());
  void *handle = gHADLHandle;
  for (const Bridged &b : kBridged) {
    b.call(kWord, kWord);
    EXPECT_EQ(1, gHADLHandleRef) << b.name;
    EXPECT_EQ(handle, gHADLHandle) << b.name;
    EXPECT_TRUE(mainLibrary.Loaded()) << b.name;
  }
  EXPECT_EQ(3u, mainLibrary.Calls().size());
  KOVAHADlKeepHandleRelease();
  EXPECT_EQ(0, gHADLHandleRef);
  EXPECT_FALSE(mainLibrary.Loaded());
}

// The main library's function runs at the raised priority of a web-API caller, and the
// caller has its own back afterwards.
TEST_F(BridgedCallsTest, RunInsideThePriorityBracket) {
  KOVAHA_REQUIRE_ROOT();
  mainLibrary.Install();
  EnableHa();
  // A child is used because the assumed program name and the changed priority belong to a process
  // and would otherwise carry over into later tests.
  ChildProcess child([&](ChildProcess::Control &) {
    if (!PretendToBeProgram("kovascgi_KOVA.Storage.CGI.")) return 99;
    // 5 is neither the usual 0 nor the raised -15, so a bridge that restored a fixed value instead
    // of the caller's own would fail.
    setpriority(PRIO_PROCESS, 0, 5);
    // Collects bits over all rows: 1 for a wrong priority inside the call, 2 for one not restored,
    // 3 for both. The exit value 4 replaces them when the number of calls is wrong, and 99 means
    // the program name could not be taken.
    int failures = 0;
    for (const Bridged &b : kBridged) {
      b.call(kWord, kWord);
      if (mainLibrary.NiceAtLastCall() != -15) failures |= 1;
      if (getpriority(PRIO_PROCESS, 0) != 5) failures |= 2;
    }
    return mainLibrary.Calls().size() == 3 ? failures : 4;
  });
  EXPECT_EQ(0, child.Wait());
}

}  // namespace
}  // namespace kovaha::test
