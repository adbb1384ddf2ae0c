/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The configuration's calls for the C caller whose allocations fail
 * (alloc_failure_caller.h). The calls that change the configuration come last, so that
 * every call before them works on the pair as the test set it up; KOVAHAResetConf, which
 * empties it, is the very last. */
#include <stdio.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z15HAConfStructGetP14HA_CONF_STRUCT(void *conf);
int _Z15HAConfStructSetPK14HA_CONF_STRUCT(const void *conf);
int _Z15KOVAHAResetConfv(void);

/* Room for the whole-configuration record, whatever its size in this version. */
static union {
  long double alignment;
  char bytes[1 << 16];
} record;

static int Prepare(void) { return _Z15HAConfStructGetP14HA_CONF_STRUCT(record.bytes); }

static void CallGetConf(void) {
  char value[1024];
  KOVAHAGetConf(HA_CONF_HOST0, 0, value, sizeof value);
}
static void CallSetConf(void) { KOVAHASetConf(HA_CONF_REMOTE_HOST, 0, "nodeB-of-the-storage-pair"); }
static void CallSetIfConf(void) { KOVAHASetIFConfInfo("eth1", "192.0.2.1", "255.255.255.0", 1); }
static void CallConfStructSet(void) { _Z15HAConfStructSetPK14HA_CONF_STRUCT(record.bytes); }
static void CallResetConf(void) { _Z15KOVAHAResetConfv(); }

static const struct AllocFailureCall kCalls[] = {
    {"KOVAHAGetConf", CallGetConf},         {"KOVAHASetConf", CallSetConf},     {"KOVAHASetIFConfInfo", CallSetIfConf},
    {"HAConfStructSet", CallConfStructSet}, {"KOVAHAResetConf", CallResetConf},
};

const struct AllocFailureCalls kConfCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
