/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The bridge's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * Words: MAIN_LIBRARY, the path of the main library the bridge opens. Each call leaves the
 * library closed and the count at 0, as it found them, so the order does not matter. */
#include <dlfcn.h>
#include <stddef.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z13HAEnvPathInitv(void);

static int Prepare(void) { return gCallArgc == 1 ? 0 : -1; }

static void CallEnvPathInit(void) { _Z13HAEnvPathInitv(); }
static void CallDlInit(void) {
  if (KOVAHADlInit() == 0) KOVAHADlClose();
}
static void CallDlGetFP(void) {
  void *address = NULL;
  if (KOVAHADlGetFP("KOVAHAIsHybrid", &address) == 0) KOVAHADlClose();
}
static void CallIsHybrid(void) { KOVAHAIsHybridDL(NULL, NULL); }
static void CallGetOverviewStatus(void) { KOVAHAGetOverviewStatusDL(NULL, NULL); }
static void CallUpgradeHandle(void) { KOVAHAUpgradeHandleDL(NULL); }
static void CallKeepHandle(void) {
  if (KOVAHADlKeepHandle() == 0) KOVAHADlKeepHandleRelease();
}
/* A handle left open with no reference counted: the close logs it and closes it. */
static void CallDlClose(void) {
  gHADLHandle = dlopen(gCallArgv[0], RTLD_LAZY);
  KOVAHADlClose();
}
/* A count made negative from outside: the release logs it, resets it and closes the handle. */
static void CallKeepHandleRelease(void) {
  gHADLHandle = dlopen(gCallArgv[0], RTLD_LAZY);
  gHADLHandleRef = -1;
  KOVAHADlKeepHandleRelease();
}

static const struct AllocFailureCall kCalls[] = {
    {"HAEnvPathInit", CallEnvPathInit},
    {"KOVAHADlInit", CallDlInit},
    {"KOVAHADlGetFP", CallDlGetFP},
    {"KOVAHAIsHybridDL", CallIsHybrid},
    {"KOVAHAGetOverviewStatusDL", CallGetOverviewStatus},
    {"KOVAHAUpgradeHandleDL", CallUpgradeHandle},
    {"KOVAHADlKeepHandle", CallKeepHandle},
    {"KOVAHADlClose", CallDlClose},
    {"KOVAHADlKeepHandleRelease", CallKeepHandleRelease},
};

const struct AllocFailureCalls kBridgeCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
