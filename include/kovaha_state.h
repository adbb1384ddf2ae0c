// Cluster and service state: node and cluster status, service run state, binding progress, network information, node role.
#ifndef KOVAHA_STATE_H
#define KOVAHA_STATE_H

#include "kovaha_export.h"

// ---- service run state ----

// ---- binding progress ----

// ---- node status ----

// ---- node role ----

// ---- network information ----

#endif
