// Main HA library bridge: loader with a process-wide reference count, tool environment, bridged calls.
#ifndef KOVAHA_BRIDGE_H
#define KOVAHA_BRIDGE_H

#include "kovaha_export.h"

// ---- loader and tool environment ----

// ---- bridged calls ----

#endif
