/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The resource manager's calls for the C caller whose allocations fail
 * (alloc_failure_caller.h). The questions come first, on the pair as the test set it up; then
 * the calls that change the CIB or the nodes, each of which runs its change before it looks
 * for it, so that every repeat of a call finds what it needs; the removal of the remote node
 * is the very last. */

#include "alloc_failure_caller.h"
#include "kovaha_bool.h"
#include "kovaha_c.h"
#include "kovaha_crm_types.h"

int _Z24HACrmIsResourceRunningAtPKcS0_(const char *host, const char *resource);
int _Z25HACrmIsResourceConfiguredPKc(const char *resource);
int _Z18HACrmIsIPUnmanagedv(void);
int _Z24HACrmHasConstraintOnNode15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(int node, int type);
int _Z27HACrmHasAnyConstraintOnNode15_tag_NODE_TYPE_(int node);
int _Z16HACrmHasFailedOp15_tag_NODE_TYPE_(int node);
int _Z16HACrmIsNodeExist15_tag_NODE_TYPE_(int node);
int _Z13HAWaitCrmDonev(void);
int _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(int add, int node, int type);
int _Z21HACrmRemoveConstraint15_tag_NODE_TYPE_(int node);
int _Z15HACrmCleanStatev(void);
int _Z12HACrmStandby15_tag_NODE_TYPE_(int node);
int _Z11HACrmOnline15_tag_NODE_TYPE_(int node);
int _Z15HACrmUnmanageIPv(void);
int _Z13HACrmManageIPv(void);
int _Z14HACrmRestartIPv(void);
int _Z23HACrmIncreaseAdminEpochv(void);
int _Z14HACrmConfReset4BOOL(int full);
int _Z13HACrmConfInit4BOOL(int full);
int _Z17HACrmRemoveRemotePKc(const char *arg);

static void CallRunningAt(void) { _Z24HACrmIsResourceRunningAtPKcS0_("nodeA-of-the-storage-pair", "DUMMY_END"); }
static void CallConfigured(void) { _Z25HACrmIsResourceConfiguredPKc("IP"); }
static void CallIsIpUnmanaged(void) { _Z18HACrmIsIPUnmanagedv(); }
/* The per-host kind, whose id is built from the host name. */
static void CallHasConstraint(void) {
  _Z24HACrmHasConstraintOnNode15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB);
}
static void CallHasAnyConstraint(void) { _Z27HACrmHasAnyConstraintOnNode15_tag_NODE_TYPE_(NODE_TYPE_LOCAL); }
static void CallHasFailedOp(void) { _Z16HACrmHasFailedOp15_tag_NODE_TYPE_(NODE_TYPE_LOCAL); }
static void CallIsNodeExist(void) { _Z16HACrmIsNodeExist15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallWaitCrmDone(void) { _Z13HAWaitCrmDonev(); }
static void CallSetConstraint(void) {
  _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(TRUE, NODE_TYPE_REMOTE,
                                                                          CRM_CONSTRAINT_SYNC_DONE);
}
static void CallRemoveConstraint(void) { _Z21HACrmRemoveConstraint15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallCleanState(void) { _Z15HACrmCleanStatev(); }
/* The peer: nothing runs there, so it is empty at once. */
static void CallStandby(void) { _Z12HACrmStandby15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
/* The peer stays offline: every retry, up to the timeout line. */
static void CallOnline(void) { _Z11HACrmOnline15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallUnmanageIp(void) { _Z15HACrmUnmanageIPv(); }
static void CallManageIp(void) { _Z13HACrmManageIPv(); }
static void CallRestartIp(void) { _Z14HACrmRestartIPv(); }
static void CallIncreaseAdminEpoch(void) { _Z23HACrmIncreaseAdminEpochv(); }
static void CallConfReset(void) { _Z14HACrmConfReset4BOOL(0); }
static void CallConfInit(void) { _Z13HACrmConfInit4BOOL(0); }
static void CallRemoveRemote(void) { _Z17HACrmRemoveRemotePKc("unbound by the test"); }

static const struct AllocFailureCall kCalls[] = {
    {"HACrmIsResourceRunningAt", CallRunningAt},
    {"HACrmIsResourceConfigured", CallConfigured},
    {"HACrmIsIPUnmanaged", CallIsIpUnmanaged},
    {"HACrmHasConstraintOnNode", CallHasConstraint},
    {"HACrmHasAnyConstraintOnNode", CallHasAnyConstraint},
    {"HACrmHasFailedOp", CallHasFailedOp},
    {"HACrmIsNodeExist", CallIsNodeExist},
    {"HAWaitCrmDone", CallWaitCrmDone},
    {"HACrmSetConstraintOnNode", CallSetConstraint},
    {"HACrmRemoveConstraint", CallRemoveConstraint},
    {"HACrmCleanState", CallCleanState},
    {"HACrmStandby", CallStandby},
    {"HACrmOnline", CallOnline},
    {"HACrmUnmanageIP", CallUnmanageIp},
    {"HACrmManageIP", CallManageIp},
    {"HACrmRestartIP", CallRestartIp},
    {"HACrmIncreaseAdminEpoch", CallIncreaseAdminEpoch},
    {"HACrmConfReset", CallConfReset},
    {"HACrmConfInit", CallConfInit},
    {"HACrmRemoveRemote", CallRemoveRemote},
};

const struct AllocFailureCalls kCrmCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
