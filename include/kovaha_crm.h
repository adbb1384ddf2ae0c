// Resource-manager control through the cluster tools: constraints, standby and online, resource queries, the service-IP resource, the bootstrap configuration, remote node removal.
#ifndef KOVAHA_CRM_H
#define KOVAHA_CRM_H

#include "kovaha_export.h"

// ---- constraint kinds ----

// Kinds of location constraint that bar the resource chain from a node; each has its own
// constraint id ("RULE_SYNC_DONE" ..., "RULE_SB_<host>" for CRM_CONSTRAINT_SB). 32 bits; any
// value may be passed, those outside the table are refused.
typedef enum : int {
  CRM_CONSTRAINT_SYNC_DONE = 0,
  CRM_CONSTRAINT_SPACE_SYNC = 1,
  CRM_CONSTRAINT_SERV_FAIL = 2,
  CRM_CONSTRAINT_MEMSIZE = 3,
  CRM_CONSTRAINT_PING_SERVER = 4,
  CRM_CONSTRAINT_SB = 5,
  CRM_CONSTRAINT_VER_MISMATCH = 6,
} CRM_CONSTRAINT_TYPE;

// ---- location constraints and node placement ----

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

// ---- remote node removal ----

#endif
