/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The configuration's calls for the C caller whose allocations fail (alloc_failure_caller.h).
 * The reads come first, then the calls that change the configuration, so that every read
 * works on the pair as the test set it up. Of the writers, KOVAHACleanConfRemote empties
 * the other node's values and HAConfStructSet puts back the record read before the calls;
 * KOVAHAResetConf, which empties it all, is the very last. */
#include <stdio.h>

#include "alloc_failure_caller.h"
#include "kovaha_c.h"

int _Z15HAConfStructGetP14HA_CONF_STRUCT(void *conf);
int _Z15HAConfStructSetPK14HA_CONF_STRUCT(const void *conf);
int _Z15KOVAHAResetConfv(void);
int _Z16GetLocalHostnamePc(char *buf);
int _Z16HAGetHeartbeatIFPci(char *buf, int size);
int _Z20HAKOVALnxGetHostnamePc(char *buf);
int _Z21KOVAHACleanConfRemotev(void);
int _Z24KOVAHANodeTypeToConfType15_tag_NODE_TYPE_(int node);

/* Room for the whole-configuration record, whatever its size in this version. */
static union {
  long double alignment;
  char bytes[1 << 16];
} record;

/* Room for any one value, and for a host name. */
enum { kValueSize = 1024, kHostnameSize = 64 };

static int Prepare(void) { return _Z15HAConfStructGetP14HA_CONF_STRUCT(record.bytes); }

static void CallGetConf(void) {
  char value[kValueSize];
  KOVAHAGetConf(HA_CONF_HOST0, 0, value, sizeof value);
}
static void CallNodeTypeToConfType(void) { _Z24KOVAHANodeTypeToConfType15_tag_NODE_TYPE_(NODE_TYPE_REMOTE); }
static void CallLnxGetHostname(void) {
  char name[kHostnameSize];
  _Z20HAKOVALnxGetHostnamePc(name);
}
static void CallLocalHostname(void) {
  char name[kHostnameSize];
  _Z16GetLocalHostnamePc(name);
}
static void CallHostDirection(void) { KOVAHAGetHostDirection(); }
static void CallConfStructGet(void) { _Z15HAConfStructGetP14HA_CONF_STRUCT(record.bytes); }
static void CallHeartbeatIfUnbracketed(void) {
  char name[kValueSize];
  _Z16HAGetHeartbeatIFPci(name, sizeof name);
}
static void CallHeartbeatIf(void) {
  char name[kValueSize];
  KOVAHAGetHeartbeatIF(name, sizeof name);
}
static void CallHaHostname(void) {
  char name[kHostnameSize];
  KOVAHAGetHAHostname(name, sizeof name);
}
/* The other node's name, as the cluster knows it: through the local/remote resolution. */
static void CallOriginalHostname(void) {
  char name[kHostnameSize];
  KOVAHAGetOriginalHostname(name, sizeof name, 0);
}
static void CallIfMain(void) {
  char name[kValueSize];
  KOVAHAGetIFMain(name, sizeof name);
}
static void CallConfByIf(void) {
  char value[kValueSize];
  KOVAHAGetConfByIF(HA_IF_CONF_IP, "eth0", value, sizeof value);
}
static void CallIfConfInfo(void) {
  char ip[kValueSize], netmask[kValueSize];
  int enabled;
  KOVAHAGetIFConfInfo("eth0", ip, sizeof ip, netmask, sizeof netmask, &enabled);
}
static void CallMac(void) {
  char mac[kValueSize];
  KOVAHAGetMac(0, mac, sizeof mac);
}
/* The main interface's slot is read and checked; the sandbox has no eth1:HA alias to ask
 * the kernel about, so the call ends at that request. */
static void CallRelatedIfInfo(void) {
  char ip[kValueSize], netmask[kValueSize];
  KOVAHAGetRelatedIFInfo("", ip, sizeof ip, netmask, sizeof netmask);
}
static void CallSerialNumber(void) {
  char serial[kValueSize];
  KOVAHAGetSN(0, serial, sizeof serial);
}
static void CallModel(void) {
  char model[kValueSize];
  KOVAHAGetModel(model, sizeof model);
}
static void CallSetConf(void) { KOVAHASetConf(HA_CONF_REMOTE_HOST, 0, "nodeB-of-the-storage-pair"); }
static void CallSetHaHostname(void) { KOVAHASetHAHostname("storage-pair-of-nodeA-and-nodeB"); }
static void CallSetIfConf(void) { KOVAHASetIFConfInfo("eth1", "192.0.2.1", "255.255.255.0", 1); }
static void CallCleanConfRemote(void) { _Z21KOVAHACleanConfRemotev(); }
static void CallConfStructSet(void) { _Z15HAConfStructSetPK14HA_CONF_STRUCT(record.bytes); }
static void CallResetConf(void) { _Z15KOVAHAResetConfv(); }

static const struct AllocFailureCall kCalls[] = {
    {"KOVAHAGetConf", CallGetConf},
    {"KOVAHANodeTypeToConfType", CallNodeTypeToConfType},
    {"HAKOVALnxGetHostname", CallLnxGetHostname},
    {"GetLocalHostname", CallLocalHostname},
    {"KOVAHAGetHostDirection", CallHostDirection},
    {"HAConfStructGet", CallConfStructGet},
    {"HAGetHeartbeatIF", CallHeartbeatIfUnbracketed},
    {"KOVAHAGetHeartbeatIF", CallHeartbeatIf},
    {"KOVAHAGetHAHostname", CallHaHostname},
    {"KOVAHAGetOriginalHostname", CallOriginalHostname},
    {"KOVAHAGetIFMain", CallIfMain},
    {"KOVAHAGetConfByIF", CallConfByIf},
    {"KOVAHAGetIFConfInfo", CallIfConfInfo},
    {"KOVAHAGetMac", CallMac},
    {"KOVAHAGetRelatedIFInfo", CallRelatedIfInfo},
    {"KOVAHAGetSN", CallSerialNumber},
    {"KOVAHAGetModel", CallModel},
    {"KOVAHASetConf", CallSetConf},
    {"KOVAHASetHAHostname", CallSetHaHostname},
    {"KOVAHASetIFConfInfo", CallSetIfConf},
    {"KOVAHACleanConfRemote", CallCleanConfRemote},
    {"HAConfStructSet", CallConfStructSet},
    {"KOVAHAResetConf", CallResetConf},
};

const struct AllocFailureCalls kConfCalls = ALLOC_FAILURE_CALLS(Prepare, kCalls);
