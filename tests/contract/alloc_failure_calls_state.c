/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The state's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 *
 * The questions come first, in the sandbox alloc_failure_state_test.cpp lays out: the
 * binding status file holds an unfinished step, the peer's address list the address asked
 * about. Then the calls that change something: the two progress writes, and last the stop
 * of the service (the sandbox's stand-in script). */
#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z15HANodeStatusGet15_tag_NODE_TYPE_(int node);
int _Z11HAStatusGetv(void);
int _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(int node);
const char *_Z15HANodeStatusStr17_tag_NODE_STATUS_(int status);
int _Z17HAGetNodeHostName15_tag_NODE_TYPE_Pci(int node, char *buf, int size);
int _Z13HAIsUpgradingv(void);
int _Z15CrsyncIsRunningv(void);
int _Z13PcmkIsRunningv(void);
int _Z19HAIsRunningCoroPacev(void);
int _Z18BindingProgressGetP20_tag_BindingProgress(int *progress);
int _Z20UnbindingProgressGetP22_tag_UnbindingProgress(int *progress);
int _Z11HAIsBindingv(void);
int _Z18BindingProgressSet20_tag_BindingProgress(int progress);
int _Z20UnbindingProgressSet22_tag_UnbindingProgress(int progress);

/* Listed in the peer's address list only, so that both lists are read. */
static const char kPeerAddress[] = "192.0.2.20";

static void CallNodeStatus(void) { _Z15HANodeStatusGet15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallStatus(void) { _Z11HAStatusGetv(); }
static void CallRoleType(void) { _Z17HANodeRoleTypeGet15_tag_NODE_TYPE_(NODE_TYPE_LOCAL); }
static void CallRole(void) { KOVAHANodeRoleGet(); }
static void CallNetinfo(void) {
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT);
}
static void CallStatusText(void) { _Z15HANodeStatusStr17_tag_NODE_STATUS_(NODE_STATUS_ONLINE); }
static void CallHostName(void) {
  char name[64];
  _Z17HAGetNodeHostName15_tag_NODE_TYPE_Pci(NODE_TYPE_REMOTE, name, (int)sizeof name);
}
static void CallIsActive(void) { KOVAHAIsActive(); }
static void CallIsSafemode(void) { KOVAHAIsSafemode(); }
static void CallIsUpgrading(void) { _Z13HAIsUpgradingv(); }
static void CallCorosyncRuns(void) { _Z15CrsyncIsRunningv(); }
static void CallPacemakerRuns(void) { _Z13PcmkIsRunningv(); }
static void CallStackRuns(void) { _Z19HAIsRunningCoroPacev(); }
static void CallIpConflict(void) { KOVAHAIsHAIPConflict(kPeerAddress); }
static void CallBindingGet(void) {
  int step;
  _Z18BindingProgressGetP20_tag_BindingProgress(&step);
}
static void CallUnbindingGet(void) {
  int step;
  _Z20UnbindingProgressGetP22_tag_UnbindingProgress(&step);
}
static void CallIsBinding(void) { _Z11HAIsBindingv(); }
static void CallBindingSet(void) { _Z18BindingProgressSet20_tag_BindingProgress(5); }
static void CallUnbindingSet(void) { _Z20UnbindingProgressSet22_tag_UnbindingProgress(2); }
static void CallStop(void) { KOVAHAStop(); }

static const struct AllocFailureCall kCalls[] = {
    {"HANodeStatusGet", CallNodeStatus},
    {"HAStatusGet", CallStatus},
    {"HANodeRoleTypeGet", CallRoleType},
    {"KOVAHANodeRoleGet", CallRole},
    {"KOVAHAGetHANetinfo", CallNetinfo},
    {"HANodeStatusStr", CallStatusText},
    {"HAGetNodeHostName", CallHostName},
    {"KOVAHAIsActive", CallIsActive},
    {"KOVAHAIsSafemode", CallIsSafemode},
    {"HAIsUpgrading", CallIsUpgrading},
    {"CrsyncIsRunning", CallCorosyncRuns},
    {"PcmkIsRunning", CallPacemakerRuns},
    {"HAIsRunningCoroPace", CallStackRuns},
    {"KOVAHAIsHAIPConflict", CallIpConflict},
    {"BindingProgressGet", CallBindingGet},
    {"UnbindingProgressGet", CallUnbindingGet},
    {"HAIsBinding", CallIsBinding},
    {"BindingProgressSet", CallBindingSet},
    {"UnbindingProgressSet", CallUnbindingSet},
    {"KOVAHAStop", CallStop},
};

const struct AllocFailureCalls kStateCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
