// SPDX-License-Identifier: LGPL-2.1-or-later
// Cluster and service state: node and cluster status, service run state, binding progress,
// network information, node role. Its types are declared in kovaha_state_types.h, which C
// shares.
#ifndef KOVAHA_STATE_H
#define KOVAHA_STATE_H

#include "kovaha_conf.h"
#include "kovaha_export.h"
#include "kovaha_state_types.h"

// ---- service run state ----
// Each answer is read fresh from a marker or pid file at every call.

extern "C" {
// 1 when HA is enabled and this node holds the active role, else 0.
KOVAHA_EXPORT int KOVAHAIsActive(void);
// -1 when HA is not enabled; otherwise the result of running the HA service script with "stop".
KOVAHA_EXPORT int KOVAHAStop(void);
// The file test's result on the safe-mode marker (1 = present). Priority-bracketed.
KOVAHA_EXPORT int KOVAHAIsSafemode(void);
}

// The file test's result on the upgrade marker (1 = present).
KOVAHA_EXPORT int HAIsUpgrading(void);
// 1 when the Corosync daemon named by its pid file is alive, else 0.
KOVAHA_EXPORT int CrsyncIsRunning(void);
// 1 when the Pacemaker daemon named by its pid file is alive, else 0.
KOVAHA_EXPORT int PcmkIsRunning(void);
// 1 when both cluster daemons are alive, else 0; a mismatch between them is logged.
KOVAHA_EXPORT int HAIsRunningCoroPace(void);

// ---- binding progress ----
// The step numbers of the binding and unbinding procedures, kept in /tmp/.ha.status. Any
// integer is stored; the library itself knows only that binding step 7 means done.

// The stored binding step into *progress: 0, or -1 (logged) with 0 stored.
KOVAHA_EXPORT int BindingProgressGet(_tag_BindingProgress *progress);
// Stores the binding step: 0, or -1 (logged).
KOVAHA_EXPORT int BindingProgressSet(_tag_BindingProgress progress);
// The stored unbinding step into *progress: 0, or -1 (logged) with 0 stored.
KOVAHA_EXPORT int UnbindingProgressGet(_tag_UnbindingProgress *progress);
// Stores the unbinding step: 0, or -1 (logged).
KOVAHA_EXPORT int UnbindingProgressSet(_tag_UnbindingProgress progress);
// 1 when this machine is being bound as the passive node or a binding step other than
// done is stored, else 0; never fails.
KOVAHA_EXPORT int HAIsBinding(void);

// ---- node status ----
// Each question runs the cluster monitor afresh; host names come from ha.conf at each call.

// The status of a node as the cluster monitor reports it (STANDALONE or NONE while HA or
// the cluster stack is down).
KOVAHA_EXPORT _tag_NODE_STATUS_ HANodeStatusGet(_tag_NODE_TYPE_ node);
// The fixed text of a status ("online" ...); "unknown" for any value outside the table.
KOVAHA_EXPORT const char *HANodeStatusStr(_tag_NODE_STATUS_ status);
// The node's configured host name into buf (size bytes): 1 when it is not empty, else 0.
KOVAHA_EXPORT int HAGetNodeHostName(_tag_NODE_TYPE_ node, char *buf, int size);
// The status of the pair (HA_STATUS_*), from the status of host0 and then host1.
KOVAHA_EXPORT int HAStatusGet(void);

// ---- node role ----
// Worked out afresh at each call from the placement of the resource chain.

// The role of the local or the remote node; NODE_ROLE_UNKNOWN for any other node type.
KOVAHA_EXPORT _tag_NODE_ROLE_TYPE_ HANodeRoleTypeGet(_tag_NODE_TYPE_ node);

extern "C" {
// The role of this node. Priority-bracketed.
KOVAHA_EXPORT _tag_NODE_ROLE_TYPE_ KOVAHANodeRoleGet(void);
}

// ---- network information ----

extern "C" {
// Clears records (count must be HA_NET_INFO_COUNT) and fills one per enabled interface, per
// index the plain interface before the bond; beyond 12 enabled, the first 12 are listed. The
// number filled, or -1 for a bad argument. Priority-bracketed.
KOVAHA_EXPORT int KOVAHAGetHANetinfo(HA_NET_INFO *records, int count);
// 1 when HA is enabled and address is one of the HA addresses recorded for this node or its
// peer, else 0.
KOVAHA_EXPORT int KOVAHAIsHAIPConflict(const char *address);
}

#endif
