/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The calls that the C caller whose allocations fail one by one (alloc_failure_caller.c)
 * goes through, a table per subsystem: alloc_failure_calls_<subsystem>.c, with an entry
 * for every export of exports/kovaha_<subsystem>.txt that C can call
 * (scripts/check_guarded_exports.py holds each table to its list).
 *
 * The C++ entry points are called by their exported (mangled) names, which are plain
 * identifiers to C, with the C types of their parameters: enumerations and BOOL are ints,
 * a reference is a pointer. */
#ifndef KOVAHA_TESTS_CONTRACT_ALLOC_FAILURE_CALLER_H
#define KOVAHA_TESTS_CONTRACT_ALLOC_FAILURE_CALLER_H

#include <stddef.h>

struct AllocFailureCall {
  const char *name; /* the export's own name */
  void (*call)(void);
};

struct AllocFailureCalls {
  /* Run once before the first call, with no allocation failing; 0 when the calls can go on. */
  int (*prepare)(void);
  const struct AllocFailureCall *calls;
  size_t count;
};

#define ALLOC_FAILURE_CALLS(prepare, table) \
  { prepare, table, sizeof table / sizeof table[0] }

/* The words after the subsystem on the caller's command line: what the test made for the
 * calls (files, markers), each table's own. */
extern int gCallArgc;
extern char **gCallArgv;

extern const struct AllocFailureCalls kBridgeCalls;
extern const struct AllocFailureCalls kConfCalls;
extern const struct AllocFailureCalls kCrmCalls;
extern const struct AllocFailureCalls kFrameCalls;
extern const struct AllocFailureCalls kPeerCalls;
extern const struct AllocFailureCalls kStateCalls;
extern const struct AllocFailureCalls kSyncCalls;

#endif
