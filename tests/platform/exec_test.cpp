// SPDX-License-Identifier: LGPL-2.1-or-later
// Program execution: run results, what the child is given, pipes and their reaping.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scope_guard.h"
#include "harness/harness.h"
#include "kovacore.h"

namespace {

// A stream of KVLIBPopen, closed with KVLIBPclose however the test ends; a test that checks
// what the close gives takes the stream back with release() first.
using PopenStream = std::unique_ptr<FILE, decltype(&KVLIBPclose)>;

// Reads until fread gives 0, which for a pipe means that the program has closed its end, so the
// text is the whole output.
std::string ReadAll(FILE *stream) {
  std::string text;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stream)) > 0) text.append(buf, n);
  return text;
}

// An exit code is passed on as it is, and a signal gives 128 plus its number: SIGTERM is 15 and
// gives 143, SIGKILL is 9 and gives 137. A program that cannot be started gives -1.
TEST(ExecTest, RunResultsFollowHowTheProgramEnded) {
  struct Case {
    const char *path;
    std::vector<const char *> argv;
    int result;
  };
  for (const Case &c : std::vector<Case>{
           {"/bin/true", {"true"}, 0},
           {"/bin/sh", {"sh", "-c", "exit 7"}, 7},
           {"/bin/sh", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
           {"/bin/sh", {"sh", "-c", "kill -KILL $$"}, 128 + SIGKILL},
           {"/bin/sh", {"custom-name", "-c", "[ \"$0\" = custom-name ]"}, 0},
           {"/no/such/program", {"program"}, -1},
       }) {
    std::vector<const char *> argv = c.argv;
    // The argument vector must end with a null pointer; the case is const, so the pointer is added
    // to a copy.
    argv.push_back(nullptr);
    EXPECT_EQ(c.result, KVLIBExecv(c.path, argv.data(), 1)) << c.argv.back();
  }
  // A directory exists but cannot be executed, which counts as not started, just like a missing
  // program.
  const char *directory[] = {"etc", nullptr};
  EXPECT_EQ(-1, KVLIBExecv("/etc", directory, 1));
}

TEST(ExecTest, ArgumentsReachTheProgramUpToTheFirstNull) {
  // The null ends the arguments, so "ignored" is not passed.
  EXPECT_EQ(5, KVLIBExec("/bin/sh", "-c", "exit 5", nullptr, "ignored"));
  // With sh -c, the word after the script becomes $0 and is not counted: "zero" is the name, and
  // "one" alone makes $# equal 1.
  EXPECT_EQ(1, KVLIBExec("/bin/sh", "-c", "exit $#", "zero", "one"));
  EXPECT_EQ(3, KVLIBExecl("/bin/sh", 0xBB, "-c", "exit $#", "zero", "a", "b", "c", nullptr));
  // Without such a word, $0 is the shell's own first argument, which shows that KVLIBExecl passes
  // the path there.
  EXPECT_EQ(0, KVLIBExecl("/bin/sh", 0xBB, "-c", "[ \"$0\" = /bin/sh ]", nullptr));
  EXPECT_EQ(-1, KVLIBExec("/no/such/program", nullptr, nullptr, nullptr, nullptr));
}

TEST(ExecTest, ChildGetsNullInputAndOutputAndTheEnvironment) {
  setenv("KOVACORE_EXEC_TEST", "inherited", 1);
  // Each check has an exit code of its own, so a failing result of 10, 11 or 12 says which one it
  // was.
  const char *script =
      "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] || exit 10; "
      "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] || exit 11; "
      "[ \"$KOVACORE_EXEC_TEST\" = inherited ] || exit 12";
  EXPECT_EQ(0, KVLIBExec("/bin/sh", "-c", script, nullptr, nullptr));
  // The environment is shared by the whole test process, so the variable is taken out again for
  // later tests.
  unsetenv("KOVACORE_EXEC_TEST");
}

TEST(ExecTest, PopenGivesOutputAndPcloseTheRawStatusOfItsOwnChild) {
  // Two programs are open at the same time, so a close that reaped whichever child ended first
  // would return the wrong status.
  PopenStream first(KVLIBPopen("/bin/sh", "r", "-c", "echo first; exit 3", nullptr), KVLIBPclose);
  ASSERT_NE(nullptr, first.get());
  PopenStream second(KVLIBPopen("/bin/echo", "r", "second", "line", nullptr), KVLIBPclose);
  ASSERT_NE(nullptr, second.get());
  EXPECT_EQ("second line\n", ReadAll(second.get()));
  EXPECT_EQ("first\n", ReadAll(first.get()));
  // Closed in the other order: each close waits for its own program.
  EXPECT_EQ(0, KVLIBPclose(second.release()));
  // release() hands over the stream before the close; otherwise PopenStream would close it a
  // second time at the end of the test.
  int status = KVLIBPclose(first.release());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(3, WEXITSTATUS(status));
  // The status is the raw one of waitpid: exit code 3 sits in the second byte, giving 768, unlike
  // the plain 3 that the run functions return.
  EXPECT_EQ(3 << 8, status);

  PopenStream killed(KVLIBPopen("/bin/sh", "r", "-c", "kill -TERM $$", nullptr), KVLIBPclose);
  ASSERT_NE(nullptr, killed.get());
  EXPECT_EQ("", ReadAll(killed.get()));
  status = KVLIBPclose(killed.release());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGTERM, WTERMSIG(status));
}

TEST(ExecTest, PopenFailuresGiveNullAndForeignStreamsAreRefused) {
  EXPECT_EQ(nullptr, KVLIBPopen("/no/such/program", "r", nullptr));
  // The program exists, so it is the mode "w" that is refused.
  EXPECT_EQ(nullptr, KVLIBPopen("/bin/true", "w", nullptr));
  FILE *foreign = fopen("/dev/null", "re");
  ASSERT_NE(nullptr, foreign);
  EXPECT_EQ(-1, KVLIBPclose(foreign));
  // The refused stream is still open and still the test's to close.
  fclose(foreign);
}

// Uses the sandbox because the host-name lock puts a file under /tmp, which the plain ExecTest
// cases do not need.
class ExecDescriptorTest : public kovaha::test::SandboxTest {};

TEST_F(ExecDescriptorTest, HeldLockAndOtherPipesDoNotReachChildren) {
  ASSERT_EQ(0, KVLIBFileLock(0x105, 5));
  // Covers an early return by a failed assertion. It is dismissed before the explicit unlock at
  // the end, since a second unlock would return -1.
  kovaha::ScopeGuard unlock([] { KVLIBFileUnlock(0x100); });
  PopenStream other(KVLIBPopen("/bin/true", "r", nullptr), KVLIBPclose);
  ASSERT_NE(nullptr, other.get());
  struct stat pipeStat;
  // The inode number identifies the pipe: a link in /proc/<pid>/fd reads "pipe:[inode]".
  ASSERT_EQ(0, fstat(fileno(other.get()), &pipeStat));

  // The listing's own output is a pipe as well, with another inode, so looking for just any pipe
  // would fail wrongly.
  PopenStream listing(
      KVLIBPopen("/bin/sh", "r", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done; true", nullptr), KVLIBPclose);
  ASSERT_NE(nullptr, listing.get());
  std::string targets = ReadAll(listing.get());
  EXPECT_EQ(0, KVLIBPclose(listing.release()));
  // Shows that the listing worked; on empty output the two searches below would pass without
  // having tested anything.
  EXPECT_NE(std::string::npos, targets.find("/dev/null")) << targets;
  EXPECT_EQ(std::string::npos, targets.find(".kovacore.hostname.lock")) << targets;
  EXPECT_EQ(std::string::npos, targets.find("pipe:[" + std::to_string(pipeStat.st_ino) + "]")) << targets;

  EXPECT_EQ(0, KVLIBPclose(other.release()));
  unlock.dismiss();
  EXPECT_EQ(0, KVLIBFileUnlock(0x100));
}

}  // namespace
