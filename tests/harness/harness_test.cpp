// SPDX-License-Identifier: LGPL-2.1-or-later
// One example of each harness feature, and the proof that it works on the library's paths.
#include "harness/harness.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kovaha_frame.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace kovaha::test {
namespace {

// gtest builds a new fixture object for each TEST_F, so SandboxTest sets up and tears down a root
// of its own around each case below.
class HarnessTest : public SandboxTest {};

TEST_F(HarnessTest, SandboxMapsFixedPathsUnderItsOwnRoot) {
  EXPECT_EQ(Root(), getenv(kSandboxRootVariable));
  EXPECT_EQ(Root() + "/tmp/.ha.running", Path(kPathHaRunning));
  // The sticky bit is part of the expected value, so FileMode has to report more than the nine
  // permission bits.
  EXPECT_EQ(01777, FileMode("/tmp"));

  WriteFile("/var/lib/ha/ha.upg", "x\n", 0600);
  EXPECT_EQ("x\n", ReadFile("/var/lib/ha/ha.upg"));
  EXPECT_EQ(0600, FileMode("/var/lib/ha/ha.upg"));
  Symlink("/tmp/.ha.status", "/etc/passwd");
  EXPECT_TRUE(Exists("/tmp/.ha.status"));
  // ElementsAre wants the exact list: "." and ".." must be left out, and a new sandbox's /tmp must
  // start empty.
  EXPECT_THAT(ListDir("/tmp"), ElementsAre(".ha.status"));
  Remove("/tmp/.ha.status");
  EXPECT_FALSE(Exists("/tmp/.ha.status"));
  EXPECT_EQ(-1, FileMode("/tmp/.ha.status"));
}

TEST_F(HarnessTest, HaShortcutsWriteTheSystemFiles) {
  EnableHa();
  SetOwnHostname("nodeA");
  WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  EXPECT_TRUE(Exists(kPathHaRunning));
  EXPECT_EQ("nodeA", ReadFile(kPathHostnameOriginalTmp));
  EXPECT_EQ("host0=\"nodeA\"\nhost1=\"nodeB\"\n", ReadFile(kPathHaConf));
  // The checks above read back through the harness's own helpers; this one asks the library, so
  // the marker must also lie where the library looks.
  EXPECT_EQ(1, KOVAHAIsRunning());
}

// The root is read at every use, and a path that cannot be put under it never reaches a call.
TEST_F(HarnessTest, SysPathTakesTheRootOfEachUse) {
  // The string and the SysPath are temporaries that live until the comparison is done, which keeps
  // both pointers valid; do not store such a pointer for later.
  EXPECT_STREQ((Root() + kPathHaRunning).c_str(), SysPath(kPathHaRunning));
  const std::string root = Root();
  setenv(kSandboxRootVariable, "/elsewhere", 1);
  EXPECT_STREQ("/elsewhere/tmp/.ha.running", SysPath(kPathHaRunning));
  setenv(kSandboxRootVariable, root.c_str(), 1);

  // A death test runs its statement in a child process, so unsetting the variable there leaves
  // this process's root alone.
  EXPECT_DEATH(
      {
        unsetenv(kSandboxRootVariable);
        SysPath path(kPathHaRunning);
      },
      "KOVAHA_SANDBOX_ROOT is not set");
  // The root is 1 + 4080 = 4081 bytes and "/tmp/.ha.running" adds 16, giving 4097: over Linux's
  // PATH_MAX of 4096 even before the terminating NUL, while the root alone would still fit.
  EXPECT_DEATH(
      {
        setenv(kSandboxRootVariable, ("/" + std::string(4080, 'r')).c_str(), 1);
        SysPath path(kPathHaRunning);
      },
      "is too long for /tmp/.ha.running");
}

// Two cases that would see each other's file if the root were shared or cached.
TEST_F(HarnessTest, CasesDoNotShareFilesFirst) {
  // Both cases look before they write, so whichever runs second would find the other's file; the
  // pair works in either order, but only when both run.
  EXPECT_FALSE(Exists("/tmp/shared"));
  WriteFile("/tmp/shared", "1");
}
TEST_F(HarnessTest, CasesDoNotShareFilesSecond) {
  EXPECT_FALSE(Exists("/tmp/shared"));
  WriteFile("/tmp/shared", "2");
}

TEST_F(HarnessTest, TearDownRemovesTheWholeTree) {
  const std::string root = Root();
  WriteFile("/usr/kova/kovaha/etc/ha.conf", "");
  // Without rights on the directory, an ordinary user can neither list nor enter it, so removal
  // has to cope with that; for root the mode is no obstacle.
  MakeDir("/var/lib/ha/locked", 0);  // even a directory without rights
  TearDown();
  struct stat st;
  EXPECT_NE(0, lstat(root.c_str(), &st));
  SetUp();  // gtest's own TearDown comes next
}

// The library's own __halog, a shared-library call of openlog/vsyslog, lands in the capture.
TEST(LogCaptureTest, CapturesTheLibrarysLinesWithTheirParts) {
  // "%m" is expanded from errno, so it is set right before the call, and nothing on the way to the
  // capture may change it before the text is formatted.
  errno = ENOENT;
  __halog(LOG_ERR, "[HA-%s] %s:%d: Failed to open %s: %m", "ERROR", "ha", 42, "/x");
  __halog(LOG_NOTICE, "[HA-%s] %s:%d: 100%% done", "NOTICE", "ha_conf", 7);

  const std::vector<LogLine> logs = Logs();
  // An exact count works because the listener in gtest_main.cpp clears the log before each test,
  // for plain TESTs without a fixture too.
  ASSERT_EQ(2u, logs.size());
  const LogLine &l = logs[0];
  EXPECT_EQ(LOG_ERR, l.priority);
  EXPECT_EQ("[HA-ERROR] ha:42: Failed to open /x: No such file or directory", l.text);
  EXPECT_EQ("ERROR", l.level);
  EXPECT_EQ("ha", l.unit);
  EXPECT_EQ(42, l.line);
  EXPECT_THAT(LogMessages(), ElementsAre("Failed to open /x: No such file or directory", "100% done"));

  EXPECT_TRUE(Logged(LOG_NOTICE, "100% done"));
  EXPECT_FALSE(Logged(LOG_ERR, "100% done"));  // right text, wrong priority
  EXPECT_TRUE(LoggedLike(LOG_ERR, StartsWith("Failed to open /x")));
  EXPECT_TRUE(NotLogged("Failed to get host name"));
  EXPECT_FALSE(NotLogged("100% done"));
  EXPECT_EQ(1, LogCount(LOG_NOTICE, "100% done"));

  const std::vector<OpenlogCall> opens = OpenlogCalls();
  // One openlog per line written, and no closelog below: each __halog call opens the log anew and
  // leaves it open.
  ASSERT_EQ(2u, opens.size());
  EXPECT_FALSE(opens[0].has_ident);
  EXPECT_EQ(LOG_PID | LOG_CONS, opens[0].option);
  EXPECT_EQ(LOG_USER, opens[0].facility);
  EXPECT_EQ(0, CloselogCount());

  ClearLogs();
  EXPECT_TRUE(Logs().empty());
}

TEST(LogCaptureTest, RefusesALineWhoseLevelWordDoesNotFitItsPriority) {
  __halog(LOG_ERR, "[HA-%s] %s:%d: mixed up", "WARN", "ha", 1);
  // Text and priority both match, yet the answer is false because "WARN" contradicts LOG_ERR; a
  // passing Logged() therefore vouches for the prefix's level word as well.
  EXPECT_FALSE(Logged(LOG_ERR, "mixed up"));
}

// Shared libraries bind sleep and syslog through the global scope, where the executable's
// exported definitions come first.
TEST(SleepCaptureTest, TheExecutablesDefinitionsAreTheOnesLibrariesSee) {
  EXPECT_EQ(reinterpret_cast<void *>(&sleep), dlsym(RTLD_DEFAULT, "sleep"));
  EXPECT_EQ(reinterpret_cast<void *>(&syslog), dlsym(RTLD_DEFAULT, "syslog"));
  // RTLD_NEXT searches the objects after this executable and so finds the C library's sleep; were
  // the two equal, the replacement would not be in effect.
  EXPECT_NE(dlsym(RTLD_NEXT, "sleep"), dlsym(RTLD_DEFAULT, "sleep"));
}

TEST(SleepCaptureTest, RecordsAndReturnsAtOnceUnlessRealSleepIsAsked) {
  EXPECT_EQ(0u, sleep(600));
  EXPECT_EQ(0u, sleep(3));
  EXPECT_THAT(Sleeps(), ElementsAre(600u, 3u));
  ClearSleeps();

  // This lasts only for the current test: the listener turns real sleeping off again before the
  // next one starts.
  UseRealSleep(true);
  struct timespec before, after;
  clock_gettime(CLOCK_MONOTONIC, &before);
  EXPECT_EQ(0u, sleep(1));
  clock_gettime(CLOCK_MONOTONIC, &after);
  // The nanosecond difference may be negative and still add up: from 10.9 s to 12.0 s gives 2 -
  // 0.9 = 1.1. The bound is a little under the second asked for, to leave some slack.
  EXPECT_GE(after.tv_sec - before.tv_sec + (after.tv_nsec - before.tv_nsec) / 1e9, 0.9);
  EXPECT_THAT(Sleeps(), ElementsAre(1u));
}

class FakeToolTest : public SandboxTest {
 protected:
  // Runs a sandboxed tool the way the library does: the sandboxed program, argv[0] the
  // unprefixed fixed path, here with nothing but OCF_ROOT in the environment.
  CommandResult RunTool(const std::vector<std::string> &argv) {
    // With no sandbox variable in the environment and an unprefixed argv[0], the fake can find its
    // root only from the path given to execve, here Path(argv[0]).
    return RunCommand(argv, Path(argv[0]), std::vector<std::string>{"OCF_ROOT=/lib/ocf"});
  }
};

TEST_F(FakeToolTest, AnswersInOrderAndLogsEachRunExactly) {
  // Runs 0 to 2 fall in the first step; run 3 becomes 3 - 3 = 0 in the second, which, being the
  // last, also answers every later run.
  InstallFakeTool(kPathCrmMon).Reply("", 1, /*times=*/3).Reply("nodeA: ONLINE\n", 0);
  std::vector<int> exits;
  for (int i = 0; i < 5; ++i) exits.push_back(RunTool({kPathCrmMon, "-1", "-S"}).exit_code);
  EXPECT_THAT(exits, ElementsAre(1, 1, 1, 0, 0));  // the last response repeats
  EXPECT_EQ("nodeA: ONLINE\n", RunTool({kPathCrmMon, "-1", "-S"}).output);

  const std::vector<ToolCall> calls = ToolCalls(kPathCrmMon);
  ASSERT_EQ(6u, calls.size());
  EXPECT_EQ(kPathCrmMon, calls[0].tool);
  EXPECT_THAT(calls[0].argv, ElementsAre("/usr/bin/crm_mon", "-1", "-S"));
  EXPECT_THAT(calls[0].env, ElementsAre("OCF_ROOT=/lib/ocf"));
}

// A run started with a descriptor above 2 is noted with what it names; TearDown fails a
// test that leaves such a note, so this one takes it.
TEST_F(FakeToolTest, NotesEveryDescriptorARunInherits) {
  InstallFakeTool(kPathCrmMon);
  EXPECT_EQ(0, RunTool({kPathCrmMon}).exit_code);
  EXPECT_THAT(TakeInheritedDescriptors(), IsEmpty()) << "the harness itself leaks nothing";

  WriteFile("/tmp/leaked", "");
  // The descriptor keeps its number across exec, so the note can be compared with leaked.get().
  // Those this executable was itself started with do not show up, as main() marked them
  // close-on-exec.
  UniqueFd leaked(open(Path("/tmp/leaked").c_str(), O_RDONLY));  // no O_CLOEXEC
  ASSERT_TRUE(leaked.valid());
  EXPECT_EQ(0, RunTool({kPathCrmMon, "-1"}).exit_code);
  EXPECT_THAT(TakeInheritedDescriptors(),
              ElementsAre("/usr/bin/crm_mon: " + std::to_string(leaked.get()) + " -> " + Path("/tmp/leaked")));
  EXPECT_THAT(TakeInheritedDescriptors(), IsEmpty()) << "taken once";
}

TEST_F(FakeToolTest, KeepsOneLogInCallOrderAcrossTools) {
  InstallFakeTool(kPathCibadmin);  // no response: prints nothing, exits 0
  InstallFakeTool(kPathCrmNode).Reply("", 0).Reply("", 2);
  EXPECT_EQ(0, RunTool({kPathCibadmin, "-Ql", "--xpath", "//nodes"}).exit_code);
  EXPECT_EQ(0, RunTool({kPathCrmNode, "--list"}).exit_code);
  // No environment is passed, so the tool gets this process's own, which is why the sandbox
  // variable is expected in its record below.
  EXPECT_EQ(0, RunCommand({kPathCibadmin, "--erase", "--force"}, Path(kPathCibadmin)).exit_code);

  const std::vector<ToolCall> calls = ToolCalls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_THAT(calls[1].argv, ElementsAre(kPathCrmNode, "--list"));
  EXPECT_EQ(kPathCibadmin, calls[2].tool);
  EXPECT_THAT(calls[2].env, Contains(std::string(kSandboxRootVariable) + "=" + Root()));

  ClearToolCalls();  // the log restarts; the crm_node script goes on where it was
  EXPECT_THAT(ToolCalls(), IsEmpty());
  // The run count lies in a file apart from the call log, so clearing the log does not rewind it:
  // this is the second crm_node run and gets the second reply.
  EXPECT_EQ(2, RunTool({kPathCrmNode, "--list"}).exit_code);
  InstallFakeTool(kPathCrmNode).Reset();
  EXPECT_EQ(0, RunTool({kPathCrmNode, "--list"}).exit_code);
  // The two crm_node runs since ClearToolCalls; Reset left the log as it was.
  EXPECT_EQ(2u, ToolCalls().size());
}

TEST_F(FakeToolTest, DiesByASignal) {
  InstallFakeTool(kPathIpAgent).Die(SIGKILL).Die(SIGSEGV);
  EXPECT_EQ(SIGKILL, RunTool({kPathIpAgent, "monitor"}).term_signal);
  EXPECT_EQ(SIGSEGV, RunTool({kPathIpAgent, "monitor"}).term_signal);
  // A run is logged before it acts on its response, so even one that kills itself is counted.
  EXPECT_EQ(2u, ToolCalls(kPathIpAgent).size());
}

TEST_F(FakeToolTest, WritesAndRemovesFilesAndKeepsFilesNamedInItsArguments) {
  WriteFile("/tmp/ha/ha_kovalog_req", "old");
  WriteFile("/tmp/crm_conf.xml", "configure\n");
  InstallFakeTool(kPathCrmNode)
      .Reply("sent\n", 0)
      .AlsoWrite("/tmp/ha/ha_kovalog_resp", "ok\n", 0600)
      .AlsoRemove("/tmp/ha/ha_kovalog_req")
      .WithStderr("warning\n");
  // The index counts from argv[0], so 2 is the file name after "-f".
  InstallFakeTool(kPathCrm).CaptureArgFile(2);

  EXPECT_EQ("sent\n", RunTool({kPathCrmNode, "--node", "nodeB", "--mesg", "x"}).output);
  EXPECT_EQ("ok\n", ReadFile("/tmp/ha/ha_kovalog_resp"));
  EXPECT_EQ(0600, FileMode("/tmp/ha/ha_kovalog_resp"));
  EXPECT_FALSE(Exists("/tmp/ha/ha_kovalog_req"));

  RunTool({kPathCrm, "-f", Path("/tmp/crm_conf.xml")});
  RunTool({kPathCrm, "-f", Path("/tmp/none")});
  const std::vector<ToolCall> calls = ToolCalls(kPathCrm);
  ASSERT_EQ(2u, calls.size());
  // Captured files are keyed by the argument as the tool received it, hence the sandboxed path. A
  // file that could not be read gets no entry, as the next check shows.
  EXPECT_EQ("configure\n", calls[0].files.at(Path("/tmp/crm_conf.xml")));
  EXPECT_THAT(calls[1].files, IsEmpty());
}

// The service script or the IP agent as a shell script of the test's, still logged.
TEST_F(FakeToolTest, RunsAShellScriptWithTheCallsArguments) {
  InstallFakeTool(kPathServiceScript).RunShell("echo \"$0 $*\"; exit 3");
  const CommandResult r = RunTool({kPathServiceScript, "stop", "now"});
  EXPECT_EQ(3, r.exit_code);
  EXPECT_EQ("/usr/kova/kovaha/etc.defaults/rc.ha stop now\n", r.output);
  // The call is logged before the fake execs the shell in its own place, so the script replaces
  // the answer but not the record.
  EXPECT_EQ(1u, ToolCalls(kPathServiceScript).size());
}

class RealPacemakerTest : public FakeToolTest {};

TEST_F(RealPacemakerTest, BoundSlotQueriesThePerTestFileCib) {
  KOVAHA_REQUIRE_REAL_PACEMAKER();
  UseFileCib();
  // The variable is set in this process only; RunTool passes nothing but OCF_ROOT, so the bound
  // slot has to supply it to the real tool itself.
  EXPECT_EQ(CibPath(), getenv("CIB_file"));
  BindRealTool(kPathCibadmin, kRealCibadmin);

  // Run as the library would, with a bare environment: the slot still finds the file CIB.
  EXPECT_EQ(0, RunTool({kPathCibadmin, "--query", "--xpath", "//nodes"}).exit_code);
  // cibadmin exits with 105 when the XPath matches nothing; the same query gives 0 once the node
  // has been created.
  EXPECT_EQ(105, RunTool({kPathCibadmin, "--query", "--xpath", "//node[@uname='nodeA']"}).exit_code);
  EXPECT_EQ(0, RunTool({kPathCibadmin, "--create", "-o", "nodes", "-X", "<node id=\"1\" uname=\"nodeA\"/>"}).exit_code);
  EXPECT_EQ(0, RunTool({kPathCibadmin, "--query", "--xpath", "//node[@uname='nodeA']"}).exit_code);
  EXPECT_THAT(ReadFile("/cib.xml"), ::testing::HasSubstr("uname=\"nodeA\""));

  const std::vector<ToolCall> calls = ToolCalls(kPathCibadmin);
  ASSERT_EQ(4u, calls.size());
  EXPECT_THAT(calls[0].argv, ElementsAre(kPathCibadmin, "--query", "--xpath", "//nodes"));
}

// How many descriptors this process has open.
int OpenFdCount() {
  int count = 0;
  // The descriptor opendir uses is counted too, so the result is one too high each time; only the
  // difference between two calls means anything.
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (const dirent *e = readdir(dir)) count += e->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

TEST(ChildProcessTest, StepsAChildThroughReadyAndGoAndLeavesNoDescriptorBehind) {
  const int before = OpenFdCount();
  {
    // The inner block ends both children's lifetimes before descriptors are counted again. Exit
    // code 7 shows that Go arrived, 1 that the wait ended without it.
    ChildProcess child([](ChildProcess::Control &c) {
      c.Ready();
      return c.WaitGo() ? 7 : 1;
    });
    ASSERT_TRUE(child.WaitReady());
    child.Go();
    EXPECT_EQ(7, child.Wait());

    ChildProcess quitter([](ChildProcess::Control &) { return 3; });
    // A child that exits without calling Ready must make WaitReady return false rather than block
    // for good.
    EXPECT_FALSE(quitter.WaitReady());
    EXPECT_EQ(3, quitter.Wait());
  }
  EXPECT_EQ(before, OpenFdCount());
}

TEST(ChildProcessTest, DestructorKillsAChildStillWaiting) {
  pid_t pid;
  {
    ChildProcess child([](ChildProcess::Control &c) {
      // Go is never sent, so the child would wait on; leaving the block ends it only if the
      // destructor kills it.
      c.WaitGo();
      return 0;
    });
    pid = child.pid();
  }
  // Signal 0 only tests for existence, and a zombie still counts as existing, so failure here
  // shows the child was waited for as well as killed.
  EXPECT_NE(0, kill(pid, 0));  // gone and reaped
}

TEST(ProcessTest, RunCommandGivesExitStatusAndOutput) {
  CommandResult r = RunCommand({"/bin/sh", "-c", "echo hi; exit 4"});
  EXPECT_EQ(4, r.exit_code);
  EXPECT_EQ("hi\n", r.output);
  r = RunCommand({"/bin/sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(-1, r.exit_code);
  EXPECT_EQ(SIGTERM, r.term_signal);
}

TEST(ProcessTest, RunCommandCanDiscardTheChildsStandardError) {
  // "$$" is the shell's own pid, so the link read is the standard error the shell was started
  // with.
  const std::vector<std::string> where = {"/bin/sh", "-c", "readlink /proc/$$/fd/2"};
  char own[4096] = {0};
  // readlink adds no terminating NUL; the zeroed buffer and the spare byte provide it.
  ASSERT_GT(readlink("/proc/self/fd/2", own, sizeof own - 1), 0);
  EXPECT_EQ(std::string(own) + "\n", RunCommand(where).output);
  EXPECT_EQ("/dev/null\n", RunCommand(where, "", std::nullopt, ChildStderr::kDiscard).output);
}

TEST(ProcessTest, GonePidNamesNoProcessAndIsOpenFdSeesAClose) {
  const pid_t gone = GonePid();
  ASSERT_GT(gone, 0);
  EXPECT_NE(0, kill(gone, 0));
  // ESRCH sets a missing process apart from one that exists but may not be signalled, which would
  // give EPERM.
  EXPECT_EQ(ESRCH, errno);

  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsOpenFd(fd));
  close(fd);
  EXPECT_FALSE(IsOpenFd(fd));
}

TEST(ProcessTest, RequireRootSkipsOnlyForOthers) {
  // For any other user the macro has to leave the test here, or the next check would fail.
  KOVAHA_REQUIRE_ROOT();
  EXPECT_EQ(0u, geteuid());
}

}  // namespace
}  // namespace kovaha::test
