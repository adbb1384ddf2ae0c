// SPDX-License-Identifier: LGPL-2.1-or-later
// Main HA library bridge: loader with a process-wide reference count, tool environment, bridged calls.
#ifndef KOVAHA_BRIDGE_H
#define KOVAHA_BRIDGE_H

#include "kovaha_export.h"

// ---- loader and tool environment ----
//
// The main library is opened with one process-wide reference count. Every 0 result of
// KOVAHADlInit, KOVAHADlKeepHandle or KOVAHADlGetFP is matched by exactly one KOVAHADlClose
// (or KOVAHADlKeepHandleRelease) once the caller is done with what it obtained; a -1 or -2
// result is not matched. The count and the handle are unlocked process globals: callers
// from several threads serialise their calls themselves.

extern "C" {
// The loader handle of the main library; NULL while it is closed.
KOVAHA_EXPORT extern void *gHADLHandle;
// References currently held on the main library; the handle is set exactly when this is > 0.
KOVAHA_EXPORT extern int gHADLHandleRef;

// Takes one reference, opening the main library (after HAEnvPathInit) when it is closed.
// 0 taken; -2 HA not enabled and the library not open; -1 failure (nothing taken).
KOVAHA_EXPORT int KOVAHADlInit(void);
// Gives back one reference; the last one closes the library. Repairs a broken count.
KOVAHA_EXPORT void KOVAHADlClose(void);
// Takes a reference and stores the address of the main library's symbol name in *address.
// 0 found (the reference is kept); -2 HA not enabled (*address untouched); -1 failure
// (no reference kept; *address must not be used).
KOVAHA_EXPORT int KOVAHADlGetFP(const char *name, void **address);
// Keeps the main library open between bridged calls, for a program's whole run: the same
// as KOVAHADlInit, matched by one KOVAHADlKeepHandleRelease.
KOVAHA_EXPORT int KOVAHADlKeepHandle(void);
// The same as KOVAHADlClose.
KOVAHA_EXPORT void KOVAHADlKeepHandleRelease(void);
}

// Prepares the process environment the main library's tools need: PATH gains /usr/bin,
// /usr/kova/kovaha/bin and /usr/kova/kovaha/sbin in front and /usr/local/bin at the end
// where missing, and OCF_ROOT is set to "/usr/kova/kovaha/lib/ocf/". 0, or -1 when a
// variable could not be set.
KOVAHA_EXPORT int HAEnvPathInit(void);

// ---- bridged calls ----
//
// Each opens the main library, calls its function of the same name without the "DL"
// suffix, and releases the library again (only the count moves while a program holds
// KOVAHADlKeepHandle). The arguments are word-sized values or pointers of the main
// library's own meaning, forwarded unchanged and never read here: pass pointers as they
// are and integers as (void *)(intptr_t)value. They run inside the priority bracket.

extern "C" {
// The result of the main library's KOVAHAIsHybrid(arg1, arg2); -1 when it cannot be reached.
KOVAHA_EXPORT int KOVAHAIsHybridDL(void *arg1, void *arg2);
// Calls the main library's HAGetOverviewStatus(arg1, arg2); does nothing when it cannot be
// reached.
KOVAHA_EXPORT void KOVAHAGetOverviewStatusDL(void *arg1, void *arg2);
// The result of the main library's KOVAHAUpgradeHandle(arg); -1 when it cannot be reached.
KOVAHA_EXPORT int KOVAHAUpgradeHandleDL(void *arg);
}

#endif
