// SPDX-License-Identifier: LGPL-2.1-or-later
/* The plain-C part of libkovahacore: the functions exported under unencoded names and the
 * exported data, for programs written in C (C99 or later). Each group is described in full
 * in the C++ header named beside it.
 *
 * Included from C++, this header takes the types from the C++ headers (where some
 * enumerations have a fixed underlying type) and repeats only the declarations, which the
 * compiler then checks against theirs. In C the types are declared here with the same
 * names, values and layouts; every enumeration is 32 bits in both. */
#ifndef KOVAHA_C_H
#define KOVAHA_C_H

#ifdef __cplusplus
#include "kovaha_bridge.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"
#else

/* ---- operation locks (kovaha_frame.h) ---- */

typedef enum {
  HA_LOCK_SPACE = 0,
  HA_LOCK_INFOSET = 1,
  HA_LOCK_UPGRADE = 2,
  HA_LOCK_LOG_SEND = 3,
  HA_LOCK_SPACE_CHECK_TASK = 4,
  HA_LOCK_LOAD_OVERVIEW = 5,
  HA_LOCK_LOAD_SPACE = 6,
  HA_LOCK_CRM_OPERATION = 7,
  HA_LOCK_DISK_INFO = 8,
  HA_LOCK_HB_OPERATION = 9
} HA_FILE_LOCK_TYPE;

typedef struct {
  HA_FILE_LOCK_TYPE type;
  const char *path;
} HA_FILE_LOCK_ENTRY;

#define HA_FILE_LOCK_COUNT 10

/* An out-of-memory field of the priority record that was not read and must not be written. */
#define PRIORITY_UNSET (-0x7fffffff - 1)

/* ---- configuration (kovaha_conf.h) ---- */

typedef enum {
  HA_CONF_DRBD_IF = 0,
  HA_CONF_DRBD_IF_ORIGIN = 1,
  HA_CONF_DRBD_IP0 = 2,
  HA_CONF_DRBD_IP1 = 3,
  HA_CONF_DRBD_NETMASK = 4,
  HA_CONF_DRBD_BOND_MODE_ORIGIN = 5,
  HA_CONF_DRBD_MTU_ORIGIN = 6,
  HA_CONF_HOST0 = 7,
  HA_CONF_HOST1 = 8,
  HA_CONF_IP0 = 9,
  HA_CONF_IP1 = 10,
  HA_CONF_COROSYNC_KEY = 11,
  HA_CONF_SN = 12,
  HA_CONF_SN_CUSTOM = 13,
  HA_CONF_MODEL = 14,
  HA_CONF_UNIQUE = 15,
  HA_CONF_HOSTNAME = 16,
  HA_CONF_IF_MAIN = 17,
  HA_CONF_GATEWAY = 18,
  HA_CONF_BEGIN_TIME = 19,
  HA_CONF_IS_HYBRID = 20,
  HA_CONF_MODEL_GROUP = 21,
  HA_CONF_MODEL0 = 22,
  HA_CONF_MODEL1 = 23,
  HA_CONF_LAN_NUM = 24,
  HA_CONF_IF = 25,
  HA_CONF_IP = 26,
  HA_CONF_NETMASK = 27,
  HA_CONF_IF_ENABLED = 28,
  HA_CONF_BOND_IF = 29,
  HA_CONF_BOND_IP = 30,
  HA_CONF_BOND_NETMASK = 31,
  HA_CONF_BOND_IF_ENABLED = 32,
  HA_CONF_MAC = 33,
  HA_CONF_MAC0 = 34,
  HA_CONF_MAC1 = 35,
  HA_CONF_LOCAL_DRBD_IP = 36,
  HA_CONF_REMOTE_DRBD_IP = 37,
  HA_CONF_LOCAL_HOST = 38,
  HA_CONF_REMOTE_HOST = 39,
  HA_CONF_LOCAL_IP = 40,
  HA_CONF_REMOTE_IP = 41,
  HA_CONF_LOCAL_MAC = 42,
  HA_CONF_REMOTE_MAC = 43,
  HA_CONF_INVALID = 44
} HA_CONF_TYPE;

typedef enum {
  HA_IF_CONF_NAME = 0,
  HA_IF_CONF_IP = 1,
  HA_IF_CONF_NETMASK = 2,
  HA_IF_CONF_ENABLED = 3
} HA_IF_CONF_FIELD;

/* ---- state (kovaha_state.h) ---- */

typedef enum _tag_NODE_ROLE_TYPE_ {
  NODE_ROLE_UNKNOWN = 0,
  NODE_ROLE_ACTIVE = 1,
  NODE_ROLE_PASSIVE = 2,
  NODE_ROLE_PASSIVE_INCOMPLETE = 3,
  NODE_ROLE_ACTIVE_INCOMPLETE = 4,
  NODE_ROLE_SAFEMODE = 5
} NODE_ROLE_TYPE;

typedef struct {
  char ifname[16];
  char ip[20];
  char netmask[20];
  int reserved;
} HA_NET_INFO;

#define HA_NET_INFO_COUNT 12

#endif /* __cplusplus */

/* The lock kinds and their lock files, one row per kind in type order. (A variable's name is
 * the same with C and C++ linkage; the C++ header gives this one C++ linkage.) */
extern const HA_FILE_LOCK_ENTRY rgshalckList[HA_FILE_LOCK_COUNT];

#ifdef __cplusplus
extern "C" {
#endif

/* ---- call frame and utilities (kovaha_frame.h) ---- */

int KOVAHAIsRunning(void);
int KOVAHAChkIfChangePriority(void);
int KOVAHAGetPriority(int *nice, int *ioPriority, int *oomScoreAdj, int *oomAdj);
void KOVAHASetPriority(int nice, unsigned int ioPriority, int oomScoreAdj, int oomAdj);
int KOVAHAIsRunByKovaschedtask(void);

/* ---- configuration, host and device identity (kovaha_conf.h) ---- */

int KOVAHAGetConf(HA_CONF_TYPE type, int idx, char *buf, int size);
int KOVAHASetConf(HA_CONF_TYPE type, int idx, const char *value);
int KOVAHAGetHostDirection(void);
int KOVAHAGetHeartbeatIF(char *buf, int size);
int KOVAHAGetHAHostname(char *buf, int size);
int KOVAHASetHAHostname(const char *name);
int KOVAHAGetOriginalHostname(char *buf, unsigned int size, int isLocal);
int KOVAHAGetIFMain(char *buf, int size);
/* field is one of HA_IF_CONF_FIELD. */
int KOVAHAGetConfByIF(unsigned int field, const char *ifname, char *buf, int size);
int KOVAHAGetIFConfInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize, int *enabled);
int KOVAHASetIFConfInfo(const char *ifname, const char *ip, const char *netmask, int enabled);
int KOVAHAGetMac(unsigned int number, char *buf, unsigned int size);
int KOVAHAGetRelatedIFInfo(const char *ifname, char *ip, int ipSize, char *netmask, int netmaskSize);
int KOVAHAGetSN(int custom, char *buf, unsigned int size);
int KOVAHAGetModel(char *buf, unsigned int size);

/* ---- service state, node role, network information (kovaha_state.h) ---- */

int KOVAHAIsActive(void);
int KOVAHAStop(void);
int KOVAHAIsSafemode(void);
NODE_ROLE_TYPE KOVAHANodeRoleGet(void);
/* records holds HA_NET_INFO_COUNT entries. */
int KOVAHAGetHANetinfo(HA_NET_INFO *records, int count);
int KOVAHAIsHAIPConflict(const char *address);

/* ---- peer messages and space markers (kovaha_peer.h) ---- */

int KOVAHALogMessageSend(int logClass, int logType, const char *event, const char *user);
int KOVAHASmartRemoteRun(const char *arg);
int KOVAHASetRemoteSysPart(void);
int KOVAHASSDRemoteTrim(const char *spacePath);
int HASpaceExpandResizePre(const char *space);

/* ---- main-library bridge (kovaha_bridge.h) ---- */

/* The loader handle of the main library (NULL while closed) and the references held on it. */
extern void *gHADLHandle;
extern int gHADLHandleRef;
int KOVAHADlInit(void);
void KOVAHADlClose(void);
int KOVAHADlGetFP(const char *name, void **address);
int KOVAHADlKeepHandle(void);
void KOVAHADlKeepHandleRelease(void);
int KOVAHAIsHybridDL(void *arg1, void *arg2);
void KOVAHAGetOverviewStatusDL(void *arg1, void *arg2);
int KOVAHAUpgradeHandleDL(void *arg);

#ifdef __cplusplus
}
#endif

#endif /* KOVAHA_C_H */
