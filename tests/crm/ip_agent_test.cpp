// SPDX-License-Identifier: LGPL-2.1-or-later
// The service-IP agent, run past the resource manager: its words, its environment, its
// clean start and its result.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "crm/crm_internal.h"
#include "harness/harness.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class IpAgentTest : public SandboxTest {};

// ---- the service-IP agent, past the resource manager ----

TEST_F(IpAgentTest, TheAgentGetsOnlyItsWordAndOcfRoot) {
  InstallFakeTool(kPathIpAgent);
  EXPECT_EQ(1, CrmRunIPAgent(FALSE));
  EXPECT_EQ(1, CrmRunIPAgent(TRUE));
  std::vector<ToolCall> calls = ToolCalls(kPathIpAgent);
  ASSERT_EQ(2u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre(kPathIpAgent, "start"));
  EXPECT_THAT(calls[1].argv, ElementsAre(kPathIpAgent, "stop"));
  for (const ToolCall &call : calls) EXPECT_THAT(call.env, ElementsAre("OCF_ROOT=/lib/ocf"));
}

TEST_F(IpAgentTest, TheAgentStartsCleanWhateverTheCallerBlockedIgnoredOrReads) {
  // Its environment holds only OCF_ROOT, so the script names its programs by path. glibc's
  // posix_spawn leaves its own two internal signals (32 and 33) ignored in every child.
  InstallFakeTool(kPathIpAgent)
      .RunShell(
          "status=/proc/$$/status; "
          "[ $((0x$(/usr/bin/sed -n 's/^SigBlk:[[:space:]]*//p' $status))) -eq 0 ] || exit 10; "
          "[ $((0x$(/usr/bin/sed -n 's/^SigIgn:[[:space:]]*//p' $status) & ~0x180000000)) -eq 0 ] || exit 11; "
          "[ \"$(/usr/bin/readlink /proc/$$/fd/0)\" = /dev/null ] || exit 12");
  sigset_t blocked;
  sigset_t callerMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(0, sigprocmask(SIG_BLOCK, &blocked, &callerMask));
  struct sigaction ignore = {};
  struct sigaction callerUsr2 = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGUSR2, &ignore, &callerUsr2));
  int input[2];
  ASSERT_EQ(0, pipe2(input, O_CLOEXEC));
  const int callerStdin = fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_LE(0, dup2(input[0], 0));

  const int result = CrmRunIPAgent(FALSE);

  dup2(callerStdin, 0);
  close(callerStdin);
  close(input[0]);
  close(input[1]);
  sigaction(SIGUSR2, &callerUsr2, nullptr);
  sigprocmask(SIG_SETMASK, &callerMask, nullptr);
  EXPECT_EQ(1, result) << "10: a signal blocked, 11: a signal ignored, 12: the caller's input";
}

TEST_F(IpAgentTest, TheAgentSucceedsOnlyByExitStatusZero) {
  InstallFakeTool(kPathIpAgent).Reply("", 1).Die(SIGKILL).Die(SIGTERM).Reply("", 0);
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "exit status 1";
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "killed";
  EXPECT_EQ(0, CrmRunIPAgent(TRUE)) << "terminated";
  EXPECT_EQ(1, CrmRunIPAgent(TRUE));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

TEST_F(IpAgentTest, AMissingAgentFailsWithoutTheForkLine) {
  EXPECT_EQ(0, CrmRunIPAgent(FALSE));
  EXPECT_THAT(LogMessages(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
