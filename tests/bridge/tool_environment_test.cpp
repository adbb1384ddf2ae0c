// SPDX-License-Identifier: LGPL-2.1-or-later
// PATH and OCF_ROOT prepared for the main library.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>

#include "fakes/mainlib/fake_main_library.h"
#include "harness/harness.h"
#include "kovaha_bridge.h"

namespace {

// The variable whose setting fails (with ENOMEM) while a test sets this; others pass on.
const char *gFailingVariable = nullptr;

}  // namespace

// Interposed for the library under test, like the harness's syslog.
extern "C" int setenv(const char *name, const char *value, int overwrite) {
  using SetenvFn = int (*)(const char *, const char *, int);
  // Looked up once, on the first call, and kept in the static. RTLD_NEXT skips this definition and
  // finds the following one; calling setenv by name here would recurse without end.
  static SetenvFn real = reinterpret_cast<SetenvFn>(dlsym(RTLD_NEXT, "setenv"));
  // The null check has to come first, since strcmp must not be given a null pointer.
  if (gFailingVariable != nullptr && strcmp(name, gFailingVariable) == 0) {
    // Returning before the real call leaves the variable at its old value, and errno is set
    // because the caller's log line is expected to carry its text.
    errno = ENOMEM;
    return -1;
  }
  return real(name, value, overwrite);
}

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr char kOcfRoot[] = "/usr/kova/kovaha/lib/ocf/";

class ToolEnvironmentTest : public SandboxTest {
 protected:
  void TearDown() override {
    // The global outlives the test, so it is cleared before the base class's teardown, where a
    // setenv call would otherwise still fail.
    gFailingVariable = nullptr;
    SandboxTest::TearDown();
  }
};

TEST_F(ToolEnvironmentTest, PathGainsTheMissingDirectories) {
  struct Case {
    const char *path;  // nullptr: unset
    // Missing directories go in front in a fixed order, except /usr/local/bin, which goes to the
    // end: "/bin:/sbin" gains three entries before /bin and one after /sbin. Entries already found
    // keep their places.
    const char *expected;
  } cases[] = {
      {nullptr, "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/usr/local/bin"},
      {"", "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/usr/local/bin"},
      {"/bin:/sbin", "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin:/sbin:/usr/local/bin"},
      {"/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/usr/local/bin",
       "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/usr/local/bin"},
      {"/sbin:/usr/kova/kovaha/sbin:/bin:/usr/kova/kovaha/bin:/usr/bin:/opt:/usr/local/bin",
       "/sbin:/usr/kova/kovaha/sbin:/bin:/usr/kova/kovaha/bin:/usr/bin:/opt:/usr/local/bin"},
      // Present only without the colon the tests look for: put in once more.
      {"/bin:/usr/bin", "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin:/usr/bin:/usr/local/bin"},
      {"/usr/local/bin:/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin",
       "/usr/local/bin:/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin:/usr/local/bin"},
  };
  for (const Case &c : cases) {
    if (c.path != nullptr) {
      setenv("PATH", c.path, 1);
    } else {
      unsetenv("PATH");
    }
    // Unset for every row, so a value left by the row before cannot satisfy the check below.
    unsetenv("OCF_ROOT");
    EXPECT_EQ(0, HAEnvPathInit()) << (c.path ? c.path : "(unset)");
    EXPECT_STREQ(c.expected, getenv("PATH")) << (c.path ? c.path : "(unset)");
    EXPECT_STREQ(kOcfRoot, getenv("OCF_ROOT"));
  }
  EXPECT_THAT(Logs(), IsEmpty());
}

TEST_F(ToolEnvironmentTest, OcfRootIsOverwritten) {
  setenv("OCF_ROOT", "/lib/ocf", 1);
  EXPECT_EQ(0, HAEnvPathInit());
  EXPECT_STREQ(kOcfRoot, getenv("OCF_ROOT"));
}

TEST_F(ToolEnvironmentTest, AVariableThatCannotBeSetFailsTheOpening) {
  FakeMainLibrary mainLibrary(Root());
  mainLibrary.Install();
  EnableHa();
  struct Case {
    const char *failing;
    // With PATH failing it stays "/bin"; with OCF_ROOT failing, PATH has already been extended and
    // is not rolled back.
    const char *pathAfter;
    const char *ocfRootAfter;
  } cases[] = {
      {"PATH", "/bin", "/old/ocf"},  // OCF_ROOT is not touched once PATH failed
      {"OCF_ROOT", "/usr/bin:/usr/kova/kovaha/bin:/usr/kova/kovaha/sbin:/bin:/usr/local/bin", "/old/ocf"},
  };
  for (const Case &c : cases) {
    setenv("PATH", "/bin", 1);
    setenv("OCF_ROOT", "/old/ocf", 1);
    ClearLogs();
    // Armed only after the setenv calls above, which pass through the same interposed function and
    // would fail too.
    gFailingVariable = c.failing;
    EXPECT_EQ(-1, KOVAHADlInit()) << c.failing;
    gFailingVariable = nullptr;

    // The fake library is installed and HA enabled, so the environment step alone stops the
    // opening, before a handle or a reference is taken.
    EXPECT_EQ(0, gHADLHandleRef);
    EXPECT_EQ(nullptr, gHADLHandle);
    EXPECT_FALSE(mainLibrary.Loaded());
    EXPECT_STREQ(c.pathAfter, getenv("PATH")) << c.failing;
    EXPECT_STREQ(c.ocfRootAfter, getenv("OCF_ROOT")) << c.failing;
    // Unit and text are compared in order: the errno text comes from "ha" first, then the caller's
    // own line from "ha_dl_init".
    std::vector<std::pair<std::string, std::string>> lines;
    for (const LogLine &line : Logs()) lines.emplace_back(line.unit, line.message);
    EXPECT_THAT(lines, ElementsAre(Pair("ha", strerror(ENOMEM)), Pair("ha_dl_init", "Failed to HAEnvPathInit.\n")))
        << c.failing;
    EXPECT_TRUE(Logged(LOG_ERR, "Failed to HAEnvPathInit.\n"));
  }
}

}  // namespace
}  // namespace kovaha::test
