// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the frame's calls, whichever of their allocations fails
// (alloc_failure_calls_frame.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoFrameCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
  WriteFile("/var/tmp/lines", lines, 0600);
  ExpectNoCallAborts("frame", {Path("/var/tmp/lines")}, {"__halog", "HAFileLock", "FileRemoveFirstLine"});
}

}  // namespace
}  // namespace kovaha::test
