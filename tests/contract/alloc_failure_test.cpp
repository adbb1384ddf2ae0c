// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the library: a C caller whose allocations fail one by one, first the
// first of a call, then the second, ... (alloc_failure_caller.c), goes through every entry
// point that allocates without aborting, on a running pair whose tools answer at once.
#include <cstdlib>
#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_state.h"

namespace kovaha::test {
namespace {

class AllocFailureTest : public SandboxTest {};

// As alloc_failure_caller.c names them.
constexpr char kNodeA[] = "nodeA-of-the-storage-pair";
constexpr char kNodeB[] = "nodeB-of-the-storage-pair";

TEST_F(AllocFailureTest, NoEntryPointAbortsWhateverAllocationFails) {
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
  const std::string peerOnline = Path("/var/tmp/peer-online");
  InstallFakeTool(kPathCrmMon)
      .RunShell("echo '" + std::string(kNodeA) + ": ONLINE'; if [ -e " + peerOnline + " ]; then echo '" + kNodeB +
                ": ONLINE'; else echo '" + kNodeB + ": OFFLINE'; fi");
  InstallFakeTool(kPathCrmNode)
      .RunShell("case \"$1\" in -l) echo \"1 " + std::string(kNodeA) + " member\"; echo \"2 " + kNodeB +
                " lost\";; esac; exit 0");
  // Every resource runs on nodeA; none is listed, so the bootstrap's waits end at once.
  InstallFakeTool(kPathCrmResource)
      .RunShell("case \"$*\" in *--locate*) echo \"resource $2 is running on: " + std::string(kNodeA) +
                "\";; esac; exit 0");
  // The CIB holds no constraint and no attribute: the waits for a removal end at once.
  InstallFakeTool(kPathCibadmin).RunShell("case \"$1\" in -Ql|--query) exit 105;; esac; exit 0");
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathIpAgent);
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
  WriteFile("/var/tmp/lines", lines, 0600);

  // The calls go their whole way: this is the active node of a running pair.
  ASSERT_EQ(NODE_ROLE_ACTIVE, KOVAHANodeRoleGet());
  ClearToolCalls();

  const std::string caller = std::string(std::getenv("KOVAHA_TEST_BIN_DIR")) + "/tests/alloc_failure_caller";
  const CommandResult run = RunCommand({caller, Path("/var/tmp/lines"), peerOnline});
  EXPECT_EQ(0, run.term_signal) << run.output;
  EXPECT_EQ(0, run.exit_code) << run.output;
  // Each entry point was seen allocating, so its failures were tried.
  for (const char *entry :
       {"KOVAHANodeRoleGet", "HANodeStatusGet", "HAFileLock", "HAConfStructSet", "SendAisMsg", "KOVAHALogMessageSend"})
    EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr(std::string(entry) + ": 0 allocations"))) << entry;
}

}  // namespace
}  // namespace kovaha::test
