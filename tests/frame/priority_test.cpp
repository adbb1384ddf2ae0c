// SPDX-License-Identifier: LGPL-2.1-or-later
// The priority bracket of web-API callers: who gets it, what is raised, what comes back.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_state.h"

// Every nice value the library asks for, in order (this executable's definition wins over
// libc's for the library; the request is passed on to the kernel unchanged).
static std::vector<int> gNiceRequests;

extern "C" __attribute__((visibility("default"))) int setpriority(__priority_which_t which, id_t who,
                                                                  int prio) __THROW {
  gNiceRequests.push_back(prio);
  return static_cast<int>(syscall(SYS_setpriority, which, who, prio));
}

namespace kovaha::test {
namespace {

int IoPriorityOf(pid_t pid) { return static_cast<int>(syscall(SYS_ioprio_get, 1, pid)); }

int OomScoreAdjOf(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/oom_score_adj";
  FILE *f = fopen(path.c_str(), "re");
  int value = 0;
  if (f != nullptr) {
    if (fscanf(f, "%d", &value) != 1) value = 0;
    fclose(f);
  }
  return value;
}

// Whether this process may lower its out-of-memory score (CAP_SYS_RESOURCE; containers
// often lack it, and then the bracket cannot raise that protection).
bool CanLowerOomScore() {
  ChildProcess probe([](ChildProcess::Control &) {
    FILE *f = fopen("/proc/self/oom_score_adj", "we");
    if (f == nullptr) return 1;
    fprintf(f, "-900\n");
    return fclose(f) == 0 ? 0 : 1;
  });
  return probe.Wait() == 0;
}

class PriorityTest : public SandboxTest {};

TEST_F(PriorityTest, OnlyWebApiProcessesWithHaEnabledGetTheBracket) {
  struct Case {
    const char *commandLine;
    bool haEnabled;
    int expected;
  } cases[] = {
      {"kovascgi_KOVA.Core.Storage.", true, 1},          {"kovascgi_KOVA.Storage.CGI.", true, 1},
      {"kovascgi_KOVA.Core.Storage.", false, 0},         {"kovascgi_KOVA.Storage.CGX.", true, 0},
      {"/usr/bin/kovascgi_KOVA.Core.Storage.", true, 0},  // only the start of the program name
  };
  for (const Case &c : cases) {
    Remove("/tmp/.ha.running");
    Remove("/tmp/.ha.not.running");
    if (c.haEnabled) EnableHa();
    ChildProcess child([&](ChildProcess::Control &) {
      if (!PretendToBeProgram(c.commandLine)) return 99;
      return KOVAHAChkIfChangePriority();
    });
    EXPECT_EQ(c.expected, child.Wait()) << c.commandLine << " ha=" << c.haEnabled;
  }
}

TEST_F(PriorityTest, GetPriorityRejectsANullPointer) {
  int a, b, c;
  EXPECT_EQ(0, KOVAHAGetPriority(&a, &b, &c, nullptr));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
}

TEST_F(PriorityTest, GetPriorityReadsTheScoreAdjustmentAndLeavesTheOldOneUnset) {
  int nice = 99, io = 99, score = 99, adj = PRIORITY_UNSET;
  ASSERT_EQ(1, KOVAHAGetPriority(&nice, &io, &score, &adj));
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
  EXPECT_EQ(IoPriorityOf(getpid()), io);
  EXPECT_EQ(OomScoreAdjOf(getpid()), score);
  EXPECT_EQ(PRIORITY_UNSET, adj);
}

TEST_F(PriorityTest, SetPriorityGivesAnIoPriorityWithoutClassTheBestEffortClass) {
  ChildProcess child([](ChildProcess::Control &) {
    KOVAHASetPriority(getpriority(PRIO_PROCESS, 0), 0, PRIORITY_UNSET, PRIORITY_UNSET);
    int first = IoPriorityOf(getpid());
    KOVAHASetPriority(getpriority(PRIO_PROCESS, 0), 0x4007, PRIORITY_UNSET, PRIORITY_UNSET);
    int second = IoPriorityOf(getpid());
    bool unsetRecorded = KVLIBErrGet() == ERR_WRITE_FAILED;  // neither OOM field to write
    return (first == 0x4000 ? 0 : 1) | (second == 0x4007 ? 0 : 2) | (unsetRecorded ? 0 : 4);
  });
  EXPECT_EQ(0, child.Wait());
}

// A bracketed call is held inside the library (its host-name file is a FIFO that nobody
// writes yet) while the parent looks at the child's priorities. The FIFO is the file under
// /var: the one under /tmp counts only when it is a regular file.
TEST_F(PriorityTest, ABracketedCallRaisesAndThenRestoresTheCallersPriorities) {
  KOVAHA_REQUIRE_ROOT();
  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  MakeDir("/var/lib/ha");
  ASSERT_EQ(0, mkfifo(Path("/var/lib/ha/ha.hostname.original").c_str(), 0600));

  ChildProcess child([](ChildProcess::Control &c) {
    if (!PretendToBeProgram("kovascgi_KOVA.Core.Storage.")) return 99;
    setpriority(PRIO_PROCESS, 0, 5);
    syscall(SYS_ioprio_set, 1, getpid(), 0x4006);
    FILE *f = fopen("/proc/self/oom_score_adj", "we");
    if (f == nullptr) return 98;
    fprintf(f, "100\n");
    fclose(f);
    c.Ready();
    int direction = KOVAHAGetHostDirection();
    bool restored =
        getpriority(PRIO_PROCESS, 0) == 5 && IoPriorityOf(getpid()) == 0x4006 && OomScoreAdjOf(getpid()) == 100;
    return direction == 0 && restored ? 0 : 1;
  });
  ASSERT_TRUE(child.WaitReady());
  // Open the FIFO's writing end: this waits until the child has entered the call and
  // opened the reading end, inside the bracket.
  UniqueFd fd(open(Path("/var/lib/ha/ha.hostname.original").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  errno = 0;
  EXPECT_EQ(-15, getpriority(PRIO_PROCESS, child.pid()));
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(8192, IoPriorityOf(child.pid()));  // real-time class, level 0
  EXPECT_EQ(CanLowerOomScore() ? -900 : 100, OomScoreAdjOf(child.pid()));
  ASSERT_EQ(5, write(fd.get(), "nodeA", 5));
  fd.reset();  // the end of the name for the child's read
  EXPECT_EQ(0, child.Wait());
}

// The role query runs bracketed calls inside its own bracket: the safe-mode test always, and
// the host direction when it reads the node's name. Those inner brackets change nothing;
// the outer one raises once and restores once, as the query returns.
TEST_F(PriorityTest, BracketsInsideARaisedBracketLeaveThePrioritiesToTheOuterOne) {
  struct Case {
    const char *label;
    bool safemode;
    _tag_NODE_ROLE_TYPE_ role;
  } cases[] = {
      {"safe mode: the safe-mode test nested", true, NODE_ROLE_SAFEMODE},
      {"active: the safe-mode test and the host direction nested", false, NODE_ROLE_ACTIVE},
  };
  BeNodeAOfRunningPair();
  InstallFakeTool(kPathCrmMon).Reply("nodeA: ONLINE\nnodeB: ONLINE\n");
  InstallFakeTool(kPathCrmResource).Reply("resource DUMMY_END is running on: nodeA\n");
  for (const Case &c : cases) {
    if (c.safemode)
      WriteFile(kPathSafemode, "");
    else
      Remove(kPathSafemode);
    ChildProcess child([&](ChildProcess::Control &) {
      if (!PretendToBeProgram("kovascgi_KOVA.Storage.CGI.")) return 99;
      // A nice value of the caller's own that this process may set without root also when
      // it already runs niced ("nice -n 10 ctest"): never below where it is.
      const int own = std::max(getpriority(PRIO_PROCESS, 0), 5);
      if (setpriority(PRIO_PROCESS, 0, own) != 0) return 98;
      gNiceRequests.clear();
      const bool role = KOVAHANodeRoleGet() == c.role;
      const bool raisedOnceRestoredOnce = gNiceRequests == std::vector<int>{-15, own};
      const bool restored = getpriority(PRIO_PROCESS, 0) == own;
      return (role ? 0 : 1) | (raisedOnceRestoredOnce ? 0 : 2) | (restored ? 0 : 4);
    });
    EXPECT_EQ(0, child.Wait()) << c.label;
  }
}

TEST_F(PriorityTest, OtherCallersRunAtTheirOwnPriority) {
  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  MakeDir("/var/lib/ha");
  ASSERT_EQ(0, mkfifo(Path("/var/lib/ha/ha.hostname.original").c_str(), 0600));
  ChildProcess child([](ChildProcess::Control &c) {
    c.Ready();
    return KOVAHAGetHostDirection() == 0 ? 0 : 1;
  });
  ASSERT_TRUE(child.WaitReady());
  int before = getpriority(PRIO_PROCESS, child.pid());
  UniqueFd fd(open(Path("/var/lib/ha/ha.hostname.original").c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(before, getpriority(PRIO_PROCESS, child.pid()));
  EXPECT_EQ(OomScoreAdjOf(getpid()), OomScoreAdjOf(child.pid()));
  ASSERT_EQ(5, write(fd.get(), "nodeA", 5));
  fd.reset();  // the end of the name for the child's read
  EXPECT_EQ(0, child.Wait());
}

}  // namespace
}  // namespace kovaha::test
