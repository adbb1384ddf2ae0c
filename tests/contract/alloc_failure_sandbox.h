// SPDX-License-Identifier: LGPL-2.1-or-later
// The sandbox of the tests in which no exception leaves the library: a C caller whose
// allocations fail one by one, first the first of a call, then the second, ...
// (alloc_failure_caller.c), goes through every call of a subsystem's table without
// aborting, on a running pair whose tools answer at once.
#ifndef KOVAHA_TESTS_CONTRACT_ALLOC_FAILURE_SANDBOX_H
#define KOVAHA_TESTS_CONTRACT_ALLOC_FAILURE_SANDBOX_H

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_state.h"

namespace kovaha::test {

class AllocFailureTest : public SandboxTest {
 protected:
  // As the tables of the calls name them.
  static constexpr char kNodeA[] = "nodeA-of-the-storage-pair";
  static constexpr char kNodeB[] = "nodeB-of-the-storage-pair";

  // This node is nodeA, the active node of a running pair, so that the calls go their
  // whole way. The peer is online only while PeerOnlineMarker() exists.
  void BeActiveNodeOfRunningPair() {
    // Names longer than a short string's own room, so that each std::string made of one
    // allocates.
    BeNodeAOfRunningPair({{"host0", kNodeA},
                          {"host1", kNodeB},
                          {"drbd_ip0", "192.0.2.1"},
                          {"drbd_ip1", "192.0.2.2"},
                          {"ha_if_main", "eth1"},
                          {"ha_if0", "eth0"},
                          {"ha_if_enabled0", "true"},
                          {"ha_ip0", "192.0.2.10"},
                          {"ha_netmask0", "255.255.255.0"}});
    SetOwnHostname(kNodeA);
    // The peer is offline and lost to the membership, so that the removal of the remote node
    // does not wait for it; online only while the caller's marker is there, for the log relay.
    const std::string peerOnline = PeerOnlineMarker();
    InstallFakeTool(kPathCrmMon)
        .RunShell("echo '" + std::string(kNodeA) + ": ONLINE'; if [ -e " + peerOnline + " ]; then echo '" + kNodeB +
                  ": ONLINE'; else echo '" + kNodeB + ": OFFLINE'; fi");
    // The peer's receiver answers the log relay's request at once (its text is the request's
    // file reference), so that the relay goes its whole way.
    InstallFakeTool(kPathCrmNode)
        .RunShell("case \"$1\" in -l) echo \"1 " + std::string(kNodeA) + " member\"; echo \"2 " + kNodeB +
                  " lost\";; --node) case \"$4\" in -fIlE-:" + Path(kPathLogRequest) + ") : > " +
                  Path(kPathLogResponse) + ";; esac;; esac; exit 0");
    // Every resource runs on nodeA; none is listed, so the bootstrap's waits end at once.
    InstallFakeTool(kPathCrmResource)
        .RunShell("case \"$*\" in *--locate*) echo \"resource $2 is running on: " + std::string(kNodeA) +
                  "\";; esac; exit 0");
    // The CIB holds no constraint and no attribute: the waits for a removal end at once.
    InstallFakeTool(kPathCibadmin).RunShell("case \"$1\" in -Ql|--query) exit 105;; esac; exit 0");
    InstallFakeTool(kPathCrm);
    InstallFakeTool(kPathIpAgent);
    ASSERT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
    ClearToolCalls();
  }

  std::string PeerOnlineMarker() { return Path("/var/tmp/peer-online"); }

  // Runs the caller over the table of subsystem, with words after it (and selection, the
  // caller's --only=NAME and --except=NAME, before it), and wants every call to have got
  // through every failing allocation; those of allocating, each run and seen making one at
  // least, so that its failures were tried.
  void ExpectNoCallAborts(const std::string &subsystem, const std::vector<std::string> &words,
                          std::initializer_list<const char *> allocating,
                          const std::vector<std::string> &selection = {}) {
    std::vector<std::string> argv = {std::string(std::getenv("KOVAHA_TEST_BIN_DIR")) + "/tests/alloc_failure_caller"};
    argv.insert(argv.end(), selection.begin(), selection.end());
    argv.push_back(subsystem);
    argv.insert(argv.end(), words.begin(), words.end());
    const CommandResult run = RunCommand(argv);
    EXPECT_EQ(0, run.term_signal) << run.output;
    EXPECT_EQ(0, run.exit_code) << run.output;
    for (const char *call : allocating) {
      EXPECT_THAT(run.output, ::testing::HasSubstr(std::string(call) + ": ")) << call << " did not run";
      EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr(std::string(call) + ": 0 allocations"))) << call;
    }
  }
};

}  // namespace kovaha::test

#endif
