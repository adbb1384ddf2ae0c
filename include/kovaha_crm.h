// Resource-manager control through the cluster tools: constraints, standby and online, resource queries, the service-IP resource, the bootstrap configuration, remote node removal.
#ifndef KOVAHA_CRM_H
#define KOVAHA_CRM_H

#include "kovaha_export.h"

// ---- constraint kinds ----

// ---- location constraints and node placement ----

// ---- resource queries and IP resource control ----

// ---- bootstrap configuration ----

// ---- remote node removal ----

#endif
