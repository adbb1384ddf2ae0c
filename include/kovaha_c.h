// SPDX-License-Identifier: LGPL-2.1-or-later
/* The plain-C part of libkovahacore: the functions exported under unencoded names and the
 * exported data, for programs written in C (C99 or later). Each group is described in full
 * in the C++ header named beside it.
 *
 * The types are declared once, in the headers below, which C and C++ share (under C++ the
 * enumerations take a fixed underlying type; every one is 32 bits in both). Included from
 * C++, this header also takes the C++ headers, and the compiler checks the declarations
 * repeated here against theirs. */
#ifndef KOVAHA_C_H
#define KOVAHA_C_H

#include "kovaha_conf_types.h"
#include "kovaha_frame_types.h"
#include "kovaha_state_types.h"

#ifdef __cplusplus
#include "kovaha_bridge.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"
#endif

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
