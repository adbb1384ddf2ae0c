// Cluster and service state: node and cluster status, service run state, binding progress, network information, node role.
#ifndef KOVAHA_STATE_H
#define KOVAHA_STATE_H

#include "kovaha_export.h"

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

// ---- node status ----

// ---- node role ----

// ---- network information ----

#endif
