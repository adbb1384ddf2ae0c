/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* A plain C caller of the library whose allocations fail on purpose: for each call of a
 * subsystem's table (alloc_failure_caller.h) it makes the first allocation of the call
 * fail, then the second, and so on, until the call makes fewer allocations than the one set
 * to fail. An exception that leaves the library cannot be caught in C and aborts the
 * process; so does a null pointer used unchecked. The tests around it
 * (alloc_failure_<subsystem>_test.cpp) prepare the sandbox and want exit status 0.
 *
 * Usage: alloc_failure_caller [--only=NAME | --except=NAME]... SUBSYSTEM [WORD...]
 * The words are the table's own. --only and --except take the table in parts, each run a
 * process of its own: the caller repeats a call once per allocation it makes, and a call
 * that runs many tools makes hundreds. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "alloc_failure_caller.h"

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *p, size_t size);

/* ---- allocations that fail on purpose ---- */

static int armed;
static unsigned long seen;   /* allocations since the call was armed */
static unsigned long failAt; /* the one that fails */

static int FailsNow(void) { return armed && ++seen == failAt; }

void *malloc(size_t size) { return FailsNow() ? NULL : __libc_malloc(size); }
void *calloc(size_t count, size_t size) { return FailsNow() ? NULL : __libc_calloc(count, size); }
void *realloc(void *p, size_t size) { return FailsNow() ? NULL : __libc_realloc(p, size); }

/* The library's waits of whole seconds return at once; its polls then end in milliseconds. */
unsigned int sleep(unsigned int seconds) {
  (void)seconds;
  return 0;
}

/* A call that makes more allocations than this is taken for one that never ends. */
enum { kMaxAllocationsPerCall = 20000 };

static const char *current = "(set-up)";

/* Names the call that died, with async-signal-safe writes only, then dies of the signal. */
static void OnFatalSignal(int sig) {
  char number[24];
  int i = (int)sizeof number;
  unsigned long n = failAt;
  do {
    number[--i] = (char)('0' + n % 10);
    n /= 10;
  } while (n != 0 && i > 0);
  static const char kPrefix[] = "alloc_failure_caller: died in ";
  static const char kMiddle[] = " with allocation ";
  static const char kSuffix[] = " failing\n";
  (void)!write(2, kPrefix, sizeof kPrefix - 1);
  (void)!write(2, current, strlen(current));
  (void)!write(2, kMiddle, sizeof kMiddle - 1);
  (void)!write(2, number + i, sizeof number - (size_t)i);
  (void)!write(2, kSuffix, sizeof kSuffix - 1);
  signal(sig, SIG_DFL);
  raise(sig);
}

int gCallArgc;
char **gCallArgv;

static const struct {
  const char *subsystem;
  const struct AllocFailureCalls *calls;
} kSubsystems[] = {
    {"bridge", &kBridgeCalls}, {"conf", &kConfCalls},   {"crm", &kCrmCalls},   {"frame", &kFrameCalls},
    {"peer", &kPeerCalls},     {"state", &kStateCalls}, {"sync", &kSyncCalls},
};

static const char kOnly[] = "--only=";
static const char kExcept[] = "--except=";
static char **selection;
static int selected;

/* Whether the options before the subsystem take the call: with none, every call. */
static int Selects(const char *name) {
  int only = 0, named = 0, excepted = 0;
  for (int i = 0; i < selected; ++i) {
    const int isOnly = strncmp(selection[i], kOnly, sizeof kOnly - 1) == 0;
    const char *option = selection[i] + (isOnly ? sizeof kOnly - 1 : sizeof kExcept - 1);
    only |= isOnly;
    if (strcmp(option, name) == 0) {
      named |= isOnly;
      excepted |= !isOnly;
    }
  }
  return !excepted && (!only || named);
}

int main(int argc, char **argv) {
  selection = argv + 1;
  while (1 + selected < argc && (strncmp(argv[1 + selected], kOnly, sizeof kOnly - 1) == 0 ||
                                 strncmp(argv[1 + selected], kExcept, sizeof kExcept - 1) == 0))
    ++selected;
  const char *subsystem = 1 + selected < argc ? argv[1 + selected] : "";
  const struct AllocFailureCalls *table = NULL;
  for (size_t s = 0; s < sizeof kSubsystems / sizeof kSubsystems[0]; ++s)
    if (strcmp(subsystem, kSubsystems[s].subsystem) == 0) table = kSubsystems[s].calls;
  if (table == NULL) {
    fprintf(stderr, "usage: %s [--only=NAME | --except=NAME]... SUBSYSTEM [WORD...]\n", argv[0]);
    return 2;
  }
  gCallArgc = argc - 2 - selected;
  gCallArgv = argv + 2 + selected;
  signal(SIGABRT, OnFatalSignal);
  signal(SIGSEGV, OnFatalSignal);
  signal(SIGBUS, OnFatalSignal);
  if (table->prepare != NULL && table->prepare() != 0) {
    fprintf(stderr, "alloc_failure_caller: the sandbox is not as the %s calls need it\n", subsystem);
    return 2;
  }
  for (size_t e = 0; e < table->count; ++e) {
    const struct AllocFailureCall *entry = &table->calls[e];
    if (!Selects(entry->name)) continue;
    current = entry->name;
    unsigned long n;
    for (n = 1; n <= kMaxAllocationsPerCall; ++n) {
      seen = 0;
      failAt = n;
      armed = 1;
      entry->call();
      armed = 0;
      if (seen < n) break; /* the call got through with every allocation it asked for */
    }
    if (n > kMaxAllocationsPerCall) {
      fprintf(stderr, "alloc_failure_caller: %s makes more than %d allocations\n", current, kMaxAllocationsPerCall);
      return 1;
    }
    printf("%s: %lu allocations, each seen failing\n", current, n - 1);
  }
  return 0;
}
