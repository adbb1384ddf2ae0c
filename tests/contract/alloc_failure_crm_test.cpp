// SPDX-License-Identifier: LGPL-2.1-or-later
// No exception leaves the resource manager's calls, whichever of their allocations fails
// (alloc_failure_calls_crm.c).
#include <iterator>
#include <string>
#include <vector>

#include "contract/alloc_failure_sandbox.h"

namespace kovaha::test {
namespace {

// A pair whose CIB keeps what the calls change, so that each change is seen at its first
// check and every call goes its whole way at once: the constraints made and deleted, the
// service IP's is-managed switch, and whether the bootstrap configuration is loaded (at the
// start it is; the erase empties it and the command file loads it again). The state lives in
// files, one for each thing present.
class AllocFailureCrmTest : public AllocFailureTest {
 protected:
  void BeActivePairWithCib() {
    BeActiveNodeOfRunningPair();
    const std::string state = Path("/var/tmp/cib-state");
    MakeDir("/var/tmp/cib-state");
    WriteFile("/var/tmp/cib-state/configured", "");
    // A constraint's id is the text after the first id= of the XML or the XPath expression.
    InstallFakeTool(kPathCibadmin).Reset().RunShell("state='" + state + R"sh(';
          case "$1" in
            --create) id=${3#*id=\"}; id=${id%%\"*}; : > "$state/location-$id";;
            --delete) [ "$2" = --xpath ] || exit 0; id=${3#*@id=\'}; id=${id%%\'*}; rm -f "$state/location-$id";;
            -Ql) case "$3" in
                   *rsc_location*) id=${3#*@id=\'}; id=${id%%\'*}; [ -e "$state/location-$id" ] && exit 0;;
                   *is-managed*) rsc=${3#*@id=\"}; rsc=${rsc%%-meta_attributes*}; [ -e "$state/unmanaged-$rsc" ] && exit 0;;
                 esac; exit 105;;
            --query) exit 105;;
          esac; exit 0)sh");
    // Every resource runs on nodeA; the ten primitives are listed, multi-state ones by their
    // two instances.
    InstallFakeTool(kPathCrmResource).Reset().RunShell("state='" + state + "'; node='" + kNodeA + R"sh(';
          case "$*" in
            *--locate*) echo "resource $2 is running on: $node";;
            *--list-raw*) [ -e "$state/configured" ] || exit 0
              for r in DUMMY_START DUMMY_END SERV FS IP; do echo "$r"; done
              for r in CONF_SYNC_ INFO_SET_ DRBD_ CHECKPOINT_LAST_ PING_SERVER_; do echo "$r:0"; echo "$r:1"; done;;
            *"is-managed --meta --parameter-value false") : > "$state/unmanaged-$2";;
            *"is-managed --meta --parameter-value true") rm -f "$state/unmanaged-$2";;
          esac; exit 0)sh");
    InstallFakeTool(kPathCrm).Reset().RunShell("state='" + state + R"sh(';
          case "$*" in
            "configure erase") rm -f "$state/configured";;
            "-f "*) : > "$state/configured";;
          esac; exit 0)sh");
    ClearToolCalls();
  }
};

// The calls that take long here, each driven in a run of its own: the caller repeats a call
// once per allocation it makes, and each of these makes well over a hundred while it runs a
// dozen tools or more.
const char *const kLongCalls[] = {"HACrmRemoveRemote", "HACrmRemoveConstraint", "HACrmOnline", "HACrmCleanState"};

TEST_F(AllocFailureCrmTest, NoCrmCallAbortsWhateverAllocationFails) {
  BeActivePairWithCib();
  std::vector<std::string> allButTheLongCalls;
  for (const char *call : kLongCalls) allButTheLongCalls.push_back(std::string("--except=") + call);
  ExpectNoCallAborts("crm", {},
                     {"HACrmIsResourceRunningAt", "HACrmIsResourceConfigured", "HACrmIsIPUnmanaged",
                      "HACrmHasConstraintOnNode", "HACrmHasAnyConstraintOnNode", "HACrmHasFailedOp", "HACrmIsNodeExist",
                      "HAWaitCrmDone", "HACrmSetConstraintOnNode", "HACrmStandby", "HACrmUnmanageIP", "HACrmManageIP",
                      "HACrmRestartIP", "HACrmIncreaseAdminEpoch", "HACrmConfReset", "HACrmConfInit"},
                     allButTheLongCalls);
}

class AllocFailureLongCrmCallTest : public AllocFailureCrmTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(AllocFailureLongCrmCallTest, NoAbortWhateverAllocationFails) {
  BeActivePairWithCib();
  ExpectNoCallAborts("crm", {}, {GetParam()}, {std::string("--only=") + GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Calls, AllocFailureLongCrmCallTest, ::testing::ValuesIn(kLongCalls),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
}  // namespace kovaha::test
