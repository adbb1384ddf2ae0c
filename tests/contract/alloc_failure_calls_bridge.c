/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The bridge's calls for the C caller whose allocations fail (alloc_failure_caller.h). */
#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z13HAEnvPathInitv(void);

static void CallEnvPathInit(void) { _Z13HAEnvPathInitv(); }
static void CallDlInit(void) {
  if (KOVAHADlInit() == 0) KOVAHADlClose();
}

static const struct AllocFailureCall kCalls[] = {
    {"HAEnvPathInit", CallEnvPathInit},
    {"KOVAHADlInit", CallDlInit},
};

const struct AllocFailureCalls kBridgeCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
