// SPDX-License-Identifier: LGPL-2.1-or-later
// The executable of a process, and whether the scheduled-task runner started the caller.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/scope_guard.h"
#include "harness/harness.h"
#include "kovaha_frame.h"

extern char **environ;

namespace kovaha::test {
namespace {

using ::testing::IsEmpty;

// Started with this variable, the test executable is a probe: it answers
// KOVAHAIsRunByKovaschedtask through its exit status (10 + the answer) and runs no test.
// With the value "orphan:PID" it first waits until process PID has become its parent.
constexpr char kProbeVariable[] = "KOVAHA_SCHEDTASK_PROBE";
constexpr int kProbeAnswerBase = 10;

[[maybe_unused]] const bool kIsProbe = [] {
  const char *mode = getenv(kProbeVariable);
  if (mode == nullptr) return false;
  if (strncmp(mode, "orphan:", 7) == 0) {
    pid_t parent = static_cast<pid_t>(atoi(mode + 7));
    while (getppid() != parent) usleep(1000);
  }
  _exit(kProbeAnswerBase + KOVAHAIsRunByKovaschedtask());
}();

std::string OwnExecutable() {
  char path[4096] = {0};
  EXPECT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
  return path;
}

class ProcUtilTest : public SandboxTest {
 protected:
  // Installs a copy of the system shell as the scheduled-task runner of this sandbox.
  std::string InstallSchedTask() {
    std::string runner = Path("/tmp/kovaschedtask");
    CommandResult copy = RunCommand({"/bin/cp", "/bin/sh", runner});
    EXPECT_EQ(0, copy.exit_code);
    return runner;
  }

  // Starts argv with the probe variable set to mode; its pid.
  pid_t Spawn(const std::vector<std::string> &argv, const std::string &mode) {
    setenv(kProbeVariable, mode.c_str(), 1);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(0, posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ));
    unsetenv(kProbeVariable);
    return pid;
  }

  static int ExitStatusOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(ProcUtilTest, ReadsTheExecutableOfAProcess) {
  const std::string self = OwnExecutable();
  char buf[4096] = {0};
  EXPECT_EQ(0, HAProcNameGetByPid(getpid(), buf, sizeof buf - 1));
  EXPECT_EQ(self, buf);

  // At most size bytes, and no terminator of its own.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(0, HAProcNameGetByPid(getpid(), buf, 4));
  EXPECT_EQ(self.substr(0, 4) + "#", std::string(buf, 5));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(ProcUtilTest, ProcessThatIsGoneIsLogged) {
  char buf[64] = {0};
  EXPECT_EQ(-1, HAProcNameGetByPid(GonePid(), buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, std::string("Failed to get file name: ") + strerror(ENOENT)));
}

TEST_F(ProcUtilTest, ChildOfTheSchedTaskRunnerIsRunByIt) {
  std::string runner = InstallSchedTask();
  // The runner (a shell) waits for the probe, so the probe's parent is the runner.
  pid_t pid = Spawn({runner, "-c", "\"$0\"; exit $?", OwnExecutable()}, "child");
  EXPECT_EQ(kProbeAnswerBase + 1, ExitStatusOf(pid));
}

TEST_F(ProcUtilTest, OrphanOfTheSchedTaskRunnerIsNotRunByIt) {
  std::string runner = InstallSchedTask();
  // This process adopts orphans of its descendants, as init does for the rest, so it can
  // collect the probe once the runner has left it behind.
  ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
  ScopeGuard stopAdopting([] { prctl(PR_SET_CHILD_SUBREAPER, 0); });
  pid_t shell = Spawn({runner, "-c", "\"$0\" & exit 0", OwnExecutable()}, "orphan:" + std::to_string(getpid()));
  EXPECT_EQ(0, ExitStatusOf(shell));
  int status = 0;
  pid_t probe = waitpid(-1, &status, 0);
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(kProbeAnswerBase + 0, WEXITSTATUS(status));
}

}  // namespace
}  // namespace kovaha::test
