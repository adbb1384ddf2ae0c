/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The state's calls for the C caller whose allocations fail (alloc_failure_caller.h). */
#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z15HANodeStatusGet15_tag_NODE_TYPE_(int node);
int _Z11HAStatusGetv(void);
int _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(int node);

static void CallNodeStatus(void) { _Z15HANodeStatusGet15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallStatus(void) { _Z11HAStatusGetv(); }
static void CallRoleType(void) { _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(NODE_TYPE_LOCAL); }
static void CallRole(void) { KOVAHANodeRoleGet(); }
static void CallNetinfo(void) {
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
}

static const struct AllocFailureCall kCalls[] = {
    {"HANodeStatusGet", CallNodeStatus}, {"HAStatusGet", CallStatus},         {"HANodeRoleTypeGet", CallRoleType},
    {"KOVAHANodeRoleGet", CallRole},     {"KOVAHAGetHANetinfo", CallNetinfo},
};

const struct AllocFailureCalls kStateCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
