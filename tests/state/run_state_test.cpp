// SPDX-License-Identifier: LGPL-2.1-or-later
// Service run state: the cluster daemons by pid file, the role and mode markers, and
// stopping the service through its script.
#include <unistd.h>

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Alive and dead both mean that a pid file is there; they differ in whether its pid belongs to a
// process. A missing file must count as not running as well.
enum class Daemon { kAlive, kDead, kNoPidFile };

struct DaemonsCase {
  const char *label;
  Daemon corosync;
  Daemon pacemaker;
  int both;              // HAIsRunningCoroPace
  const char *mismatch;  // the line logged, or null for none
};

void PrintTo(const DaemonsCase &c, std::ostream *os) { *os << c.label; }

class DaemonsTest : public SandboxTest, public ::testing::WithParamInterface<DaemonsCase> {
 protected:
  // The test's own pid stands for a live daemon, since that process exists for as long as the test
  // runs. For kNoPidFile nothing is written and the path stays absent.
  void WritePidFile(const char *fixed, Daemon daemon) {
    if (daemon == Daemon::kNoPidFile) return;
    pid_t pid = daemon == Daemon::kAlive ? getpid() : GonePid();
    WriteFile(fixed, std::to_string(pid) + "\n");
  }
};

TEST_P(DaemonsTest, BothMustBeAliveAndAMismatchIsLogged) {
  const DaemonsCase &c = GetParam();
  WritePidFile(kPathCorosyncPid, c.corosync);
  WritePidFile(kPathPacemakerPid, c.pacemaker);
  EXPECT_EQ(c.corosync == Daemon::kAlive ? 1 : 0, CrsyncIsRunning());
  EXPECT_EQ(c.pacemaker == Daemon::kAlive ? 1 : 0, PcmkIsRunning());
  // Drops whatever the two single checks may have logged, so the exact list below speaks for
  // HAIsRunningCoroPace alone.
  ClearLogs();
  EXPECT_EQ(c.both, HAIsRunningCoroPace());
  if (c.mismatch != nullptr) {
    EXPECT_THAT(LogMessages(), ElementsAre(c.mismatch));
    EXPECT_TRUE(Logged(LOG_ERR, c.mismatch));
    EXPECT_EQ("ha", Logs()[0].unit);
  } else {
    EXPECT_THAT(LogMessages(), IsEmpty());
  }
}

// A line is logged only when the two daemons disagree. Two dead or two missing daemons give 0 in
// silence.
INSTANTIATE_TEST_SUITE_P(
    PidFiles, DaemonsTest,
    ::testing::Values(DaemonsCase{"BothAlive", Daemon::kAlive, Daemon::kAlive, 1, nullptr},
                      DaemonsCase{"CorosyncOnly", Daemon::kAlive, Daemon::kDead, 0, "ERROR. corosync:1. pcmk:0."},
                      DaemonsCase{"PacemakerOnly", Daemon::kDead, Daemon::kAlive, 0, "ERROR. corosync:0. pcmk:1."},
                      DaemonsCase{"BothDead", Daemon::kDead, Daemon::kDead, 0, nullptr},
                      DaemonsCase{"NoPidFiles", Daemon::kNoPidFile, Daemon::kNoPidFile, 0, nullptr}),
    [](const ::testing::TestParamInfo<DaemonsCase> &info) { return std::string(info.param.label); });

class RunStateTest : public SandboxTest {};

TEST_F(RunStateTest, ActiveNeedsHaEnabledAndTheRoleMarker) {
  // The marker is written while HA is not enabled, to show that it is not enough alone. Removing
  // it at the end shows that enabling HA is not enough either.
  WriteFile(kPathRoleActive, "");
  EXPECT_EQ(0, KOVAHAIsActive()) << "HA not enabled";
  Remove(kPathHaNotRunning);  // the negative answer is cached there
  EnableHa();
  EXPECT_EQ(1, KOVAHAIsActive());
  Remove(kPathRoleActive);
  EXPECT_EQ(0, KOVAHAIsActive());
}

TEST_F(RunStateTest, UpgradeAndSafeModeFollowTheirMarkersWhetherOrNotHaIsEnabled) {
  EXPECT_EQ(0, HAIsUpgrading());
  EXPECT_EQ(0, KOVAHAIsSafemode());
  WriteFile(kPathUpgrading, "");
  WriteFile(kPathSafemode, "");
  EXPECT_EQ(1, HAIsUpgrading());
  EXPECT_EQ(1, KOVAHAIsSafemode());
  // Neither marker makes the service count as running.
  EXPECT_EQ(0, KOVAHAIsRunning());
}

TEST_F(RunStateTest, StopRunsTheServiceScriptWithStopAndPassesItsResultOn) {
  EnableHa();
  FakeTool &script = InstallFakeTool(kPathServiceScript);
  // The replies are used in order, so the first stop returns 3 and the second 0. A non-zero result
  // does not keep the next call from running the script.
  script.Reply("", 3).Reply("", 0);
  EXPECT_EQ(3, KOVAHAStop());
  EXPECT_EQ(0, KOVAHAStop());
  std::vector<ToolCall> calls = ToolCalls(kPathServiceScript);
  ASSERT_EQ(2u, calls.size());
  for (const ToolCall &call : calls) EXPECT_THAT(call.argv, ElementsAre(Path(kPathServiceScript), "stop"));
}

TEST_F(RunStateTest, StopDoesNothingWhenHaIsNotEnabled) {
  // The script is installed although it must not run: an empty call list then means that the
  // library did not call it, not that it was missing. The -1 also differs from the script results
  // 3 and 0 passed on above.
  InstallFakeTool(kPathServiceScript);
  EXPECT_EQ(-1, KOVAHAStop());
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
