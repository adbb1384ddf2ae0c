// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the configuration's calls, whichever of their allocations fails
// (alloc_failure_calls_conf.c).
#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

TEST_F(AllocFailureTest, NoConfCallAbortsWhateverAllocationFails) {
  BeActiveNodeOfRunningPair();
  ExpectNoCallAborts("conf", {}, {"KOVAHAGetConf", "HAConfStructSet"});
}

}  // namespace
}  // namespace kovaha::test
