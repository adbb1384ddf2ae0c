// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's own runs of the cluster tools end within their bound: a tool that hangs is
// killed, output past the bound is dropped and counts as incomplete, and the exit status
// of a tool that ended is kept.
#include "observe/bounded_tool_run.h"

#include <chrono>
#include <string>

#include "harness/harness.h"

namespace kovaha::test {
namespace {

using BoundedToolRunTest = SandboxTest;

TEST_F(BoundedToolRunTest, ATimelyToolGivesItsOutputAndExitStatus) {
  InstallFakeTool("/usr/bin/crm_resource").RunShell("echo \"$@\"; exit 3");
  const kovahactl::ToolRunResult run =
      kovahactl::RunToolBounded("/usr/bin/crm_resource", {"--resource", "DRBD", "--locate"});
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.exited);
  EXPECT_TRUE(run.complete);
  EXPECT_EQ(3, run.exitStatus);
  EXPECT_EQ("--resource DRBD --locate\n", run.output);
  ASSERT_EQ(1u, ToolCalls().size());
  EXPECT_EQ((std::vector<std::string>{"/usr/bin/crm_resource", "--resource", "DRBD", "--locate"}), ToolCalls()[0].argv);
}

// Both ways a tool can hang: still printing nothing, or with its output closed.
TEST_F(BoundedToolRunTest, AToolStillRunningAtTheBoundIsKilled) {
  for (const char *script : {"echo partial; exec sleep 30", "echo partial; exec sleep 30 >&-"}) {
    SCOPED_TRACE(script);
    InstallFakeTool("/usr/bin/cibadmin").Reset().RunShell(script);
    const auto start = std::chrono::steady_clock::now();
    const kovahactl::ToolRunResult run = kovahactl::RunToolBounded("/usr/bin/cibadmin", {"--query"}, 1);
    // Returned well before the tool would have ended by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.exited);
    EXPECT_FALSE(run.complete);
    EXPECT_EQ("partial\n", run.output);
  }
}

TEST_F(BoundedToolRunTest, OutputPastTheBoundIsDroppedAndIncomplete) {
  InstallFakeTool("/usr/bin/cibadmin").RunShell("head -c 5000000 /dev/zero");
  const kovahactl::ToolRunResult run = kovahactl::RunToolBounded("/usr/bin/cibadmin", {"--query"});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_FALSE(run.complete);
  EXPECT_EQ(kovahactl::kToolRunOutputMax, run.output.size());
}

TEST_F(BoundedToolRunTest, AMissingToolIsNotStarted) {
  const kovahactl::ToolRunResult run = kovahactl::RunToolBounded("/usr/bin/crm_resource", {"--list-raw"});
  EXPECT_FALSE(run.exited);
  EXPECT_FALSE(run.complete);
}

}  // namespace
}  // namespace kovaha::test
