/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The resource manager's calls for the C caller whose allocations fail
 * (alloc_failure_caller.h). The questions come first, on the pair as the test set it up; then
 * the calls that change the CIB or the nodes, each of which runs its change before it looks
 * for it, so that every repeat of a call finds what it needs; the removal of the remote node
 * is the very last. */
#include <string.h>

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

/* The calls the words drive: with none, every call; "only NAME..." those named; "except
 * NAME..." all the others. A test can so take the table in parts, each run a process of its
 * own: the caller repeats a call once per allocation it makes, and the longest calls make
 * hundreds while each runs a dozen tools or more. */
static int Drives(const char *name) {
  if (gCallArgc == 0) return 1;
  int named = 0;
  for (int i = 1; i < gCallArgc; ++i) named |= strcmp(gCallArgv[i], name) == 0;
  return strcmp(gCallArgv[0], "except") == 0 ? !named : named;
}

/* Only the words "only" and "except" start a list. */
static int Prepare(void) {
  return gCallArgc == 0 || strcmp(gCallArgv[0], "only") == 0 || strcmp(gCallArgv[0], "except") == 0 ? 0 : -1;
}

static void CallRunningAt(void) {
  if (Drives("HACrmIsResourceRunningAt")) _Z24HACrmIsResourceRunningAtPKcS0_("nodeA-of-the-storage-pair", "DUMMY_END");
}
static void CallConfigured(void) {
  if (Drives("HACrmIsResourceConfigured")) _Z25HACrmIsResourceConfiguredPKc("IP");
}
static void CallIsIpUnmanaged(void) {
  if (Drives("HACrmIsIPUnmanaged")) _Z18HACrmIsIPUnmanagedv();
}
/* The per-host kind, whose id is built from the host name. */
static void CallHasConstraint(void) {
  if (Drives("HACrmHasConstraintOnNode"))
    _Z24HACrmHasConstraintOnNode15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(NODE_TYPE_LOCAL, CRM_CONSTRAINT_SB);
}
static void CallHasAnyConstraint(void) {
  if (Drives("HACrmHasAnyConstraintOnNode")) _Z27HACrmHasAnyConstraintOnNode15_tag_NODE_TYPE_(NODE_TYPE_LOCAL);
}
static void CallHasFailedOp(void) {
  if (Drives("HACrmHasFailedOp")) _Z16HACrmHasFailedOp15_tag_NODE_TYPE_(NODE_TYPE_LOCAL);
}
static void CallIsNodeExist(void) {
  if (Drives("HACrmIsNodeExist")) _Z16HACrmIsNodeExist15_tag_NODE_TYPE_(NODE_TYPE_REMOTE);
}
static void CallWaitCrmDone(void) {
  if (Drives("HAWaitCrmDone")) _Z13HAWaitCrmDonev();
}
static void CallSetConstraint(void) {
  if (Drives("HACrmSetConstraintOnNode"))
    _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(TRUE, NODE_TYPE_REMOTE,
                                                                            CRM_CONSTRAINT_SYNC_DONE);
}
static void CallRemoveConstraint(void) {
  if (Drives("HACrmRemoveConstraint")) _Z21HACrmRemoveConstraint15_tag_NODE_TYPE_(NODE_TYPE_REMOTE);
}
static void CallCleanState(void) {
  if (Drives("HACrmCleanState")) _Z15HACrmCleanStatev();
}
/* The peer: nothing runs there, so it is empty at once. */
static void CallStandby(void) {
  if (Drives("HACrmStandby")) _Z12HACrmStandby15_tag_NODE_TYPE_(NODE_TYPE_REMOTE);
}
/* The peer stays offline: every retry, up to the timeout line. */
static void CallOnline(void) {
  if (Drives("HACrmOnline")) _Z11HACrmOnline15_tag_NODE_TYPE_(NODE_TYPE_REMOTE);
}
static void CallUnmanageIp(void) {
  if (Drives("HACrmUnmanageIP")) _Z15HACrmUnmanageIPv();
}
static void CallManageIp(void) {
  if (Drives("HACrmManageIP")) _Z13HACrmManageIPv();
}
static void CallRestartIp(void) {
  if (Drives("HACrmRestartIP")) _Z14HACrmRestartIPv();
}
static void CallIncreaseAdminEpoch(void) {
  if (Drives("HACrmIncreaseAdminEpoch")) _Z23HACrmIncreaseAdminEpochv();
}
static void CallConfReset(void) {
  if (Drives("HACrmConfReset")) _Z14HACrmConfReset4BOOL(0);
}
static void CallConfInit(void) {
  if (Drives("HACrmConfInit")) _Z13HACrmConfInit4BOOL(0);
}
static void CallRemoveRemote(void) {
  if (Drives("HACrmRemoveRemote")) _Z17HACrmRemoveRemotePKc("unbound by the test");
}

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

const struct AllocFailureCalls kCrmCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
