// SPDX-License-Identifier: LGPL-2.1-or-later
// Resource-manager control through the cluster tools: constraints, standby and online,
// resource queries, the service-IP resource, the bootstrap configuration, remote node
// removal. Its types are declared in kovaha_crm_types.h, which C shares.
#ifndef KOVAHA_CRM_H
#define KOVAHA_CRM_H

#include "kovaha_conf.h"
#include "kovaha_crm_types.h"
#include "kovaha_export.h"
#include "kovaha_frame.h"

// ---- location constraints and node placement ----
// Nodes are named by node type and addressed by their configured host names. Constraints
// bar "DUMMY_START", the first member of the chain, from one node with score -INFINITY;
// each kind is set and lifted on its own. Standby, online and the start-up wait block for
// minutes.

// Adds (add TRUE) or lifts the constraint of a kind on a node and waits for the CIB to
// show it: 0 once the change was run, -1 when no host name or no id could be had. Lifting
// selects by id alone and needs the host name only for CRM_CONSTRAINT_SB.
KOVAHA_EXPORT int HACrmSetConstraintOnNode(BOOL add, _tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type);
// 1 when the constraint of that kind exists on that node, else 0 (always 0 for the remote
// node while the pair is a single node).
KOVAHA_EXPORT int HACrmHasConstraintOnNode(_tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type);
// 1 when a constraint of any of the seven kinds bars the node, else 0.
KOVAHA_EXPORT int HACrmHasAnyConstraintOnNode(_tag_NODE_TYPE_ node);
// Lifts the constraints of all seven kinds from the node; 0.
KOVAHA_EXPORT int HACrmRemoveConstraint(_tag_NODE_TYPE_ node);
// Deletes the standby and prefer constraints that crm leaves on the chain, the target-role
// attributes of the four replicated sets and DRBD's is-managed attribute; 0.
KOVAHA_EXPORT int HACrmCleanState(void);
// Puts the node into standby and waits (about ten minutes at most) until the chain has left
// it: 1 when it did and the local node has no failed operation, else 0. On timeout the
// standby failure marker of the host is left behind.
KOVAHA_EXPORT int HACrmStandby(_tag_NODE_TYPE_ node);
// Brings the node online unless it already counts as online, confirming it twice, 10 s
// apart (about 90 s at most); 1.
KOVAHA_EXPORT int HACrmOnline(_tag_NODE_TYPE_ node);
// Waits (about 86 minutes at most) until "DUMMY_END" or all four replicated sets run on
// this node: 1 when they do, else 0 after bringing this node online again.
KOVAHA_EXPORT int HAWaitCrmDone(void);
// 1 when the CIB's status section holds a fail count for the node, else 0.
KOVAHA_EXPORT int HACrmHasFailedOp(_tag_NODE_TYPE_ node);
// 1 when the CIB's node list holds the node, else 0.
KOVAHA_EXPORT int HACrmIsNodeExist(_tag_NODE_TYPE_ node);

// ---- resource queries and IP resource control ----
// Each answer is one run of the resource tool; nothing is cached.

// 1 when the resource (or one instance of it) runs on host, or on any node when host is
// NULL; 0 otherwise, also while the cluster stack is down (then no tool is run).
KOVAHA_EXPORT int HACrmIsResourceRunningAt(const char *host, const char *resource);
// 1 when the resource manager lists a resource of exactly that name, else 0.
KOVAHA_EXPORT int HACrmIsResourceConfigured(const char *resource);
// 1 when the service-IP resource "IP" is marked unmanaged (is-managed=false), else 0.
KOVAHA_EXPORT int HACrmIsIPUnmanaged(void);
// Takes "IP" out of the resource manager's hands and waits for the CIB to show it; 0.
KOVAHA_EXPORT int HACrmUnmanageIP(void);
// Gives "IP" back to the resource manager and waits for the CIB to show it; 0.
KOVAHA_EXPORT int HACrmManageIP(void);
// Restarts the service address through its agent while "IP" is unmanaged: 0, or -1 when
// the address cannot be stopped or started (then "IP" stays unmanaged).
KOVAHA_EXPORT int HACrmRestartIP(void);
// Raises the CIB's admin_epoch by one; the tool's run result (0 on success).
KOVAHA_EXPORT int HACrmIncreaseAdminEpoch(void);

// ---- bootstrap configuration ----
// The resource manager's whole configuration is fixed here and applied through the cluster
// shell's command file "/tmp/crm_conf.xml", which exists only during HACrmConfInit.

// Erases the configuration and waits (32 s at most) until no resource is listed; with full
// TRUE, puts both named nodes into standby before and after the erase. 0.
KOVAHA_EXPORT int HACrmConfReset(BOOL full);
// HACrmConfReset(full), then applies the fixed configuration (at most three times) until
// the resource manager lists its 10 resources: 0, or -1.
KOVAHA_EXPORT int HACrmConfInit(BOOL full);

// ---- remote node removal ----

// Tells the other node to unbind ("UNBIND  " and arg), waits for it to go offline and to
// leave the membership, deletes its records until it stays gone (about 22 minutes at most)
// and lifts the remote node's constraints on every path: 0 once the deletion ran, -1 when
// the remote host name, the message or the peer's replication address cannot be had.
KOVAHA_EXPORT int HACrmRemoveRemote(const char *arg);

#endif
