/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The resource manager's calls for the C caller whose allocations fail
 * (alloc_failure_caller.h). */
#include "alloc_failure_caller.h"
#include "kovaha_bool.h"
#include "kovaha_c.h"
#include "kovaha_crm_types.h"

int _Z24HACrmIsResourceRunningAtPKcS0_(const char *host, const char *resource);
int _Z25HACrmIsResourceConfiguredPKc(const char *resource);
int _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(int add, int node, int type);
int _Z14HACrmConfReset4BOOL(int full);
int _Z13HACrmConfInit4BOOL(int full);
int _Z14HACrmRestartIPv(void);
int _Z17HACrmRemoveRemotePKc(const char *arg);

static void CallRunningAt(void) { _Z24HACrmIsResourceRunningAtPKcS0_("nodeA-of-the-storage-pair", "DUMMY_END"); }
static void CallConfigured(void) { _Z25HACrmIsResourceConfiguredPKc("IP"); }
static void CallSetConstraint(void) {
  _Z24HACrmSetConstraintOnNode4BOOL15_tag_NODE_TYPE_19CRM_CONSTRAINT_TYPE(TRUE, NODE_TYPE_REMOTE,
                                                                          CRM_CONSTRAINT_SYNC_DONE);
}
static void CallConfReset(void) { _Z14HACrmConfReset4BOOL(0); }
static void CallConfInit(void) { _Z13HACrmConfInit4BOOL(0); }
static void CallRestartIp(void) { _Z14HACrmRestartIPv(); }
static void CallRemoveRemote(void) { _Z17HACrmRemoveRemotePKc("unbound by the test"); }

static const struct AllocFailureCall kCalls[] = {
    {"HACrmIsResourceRunningAt", CallRunningAt},
    {"HACrmIsResourceConfigured", CallConfigured},
    {"HACrmSetConstraintOnNode", CallSetConstraint},
    {"HACrmConfReset", CallConfReset},
    {"HACrmConfInit", CallConfInit},
    {"HACrmRestartIP", CallRestartIp},
    {"HACrmRemoveRemote", CallRemoveRemote},
};

const struct AllocFailureCalls kCrmCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
