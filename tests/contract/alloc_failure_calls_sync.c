/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The sync client's calls for the C caller whose allocations fail (alloc_failure_caller.h). */
#include "alloc_failure_caller.h"
#include "kovaha_bool.h"

int _Z6ToBoolPc(char *text);

static void CallToBool(void) {
  char text[] = "true";
  _Z6ToBoolPc(text);
}

static const struct AllocFailureCall kCalls[] = {
    {"ToBool", CallToBool},
};

const struct AllocFailureCalls kSyncCalls = ALLOC_FAILURE_CALLS(NULL, kCalls);
