// SPDX-License-Identifier: LGPL-2.1-or-later
/* Stand-in for the HA package's main library, loaded by the bridge from the sandboxed
 * main-library path.
 *
 * Every call appends one line to <sandbox>/mainlib/calls: the function's name and each
 * argument as a hexadecimal word ("KOVAHAIsHybrid 11 22"), and writes the nice value it
 * runs at to <sandbox>/mainlib/nice. It returns the decimal number in
 * <sandbox>/mainlib/<name>.result, or 0 when that file is missing.
 *
 * Plain C with no state, no thread-local data and no constructors, so that nothing pins
 * it and the loader's last dlclose truly unloads it. Built with WITHOUT_UPGRADE_HANDLE it
 * lacks "KOVAHAUpgradeHandle". */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

static void SandboxFile(char *buf, size_t size, const char *name) {
  const char *root = getenv("KOVAHA_SANDBOX_ROOT");
  snprintf(buf, size, "%s/mainlib/%s", root != NULL ? root : "", name);
}

static void Record(const char *function, int argc, void *arg1, void *arg2) {
  char path[4096];
  SandboxFile(path, sizeof path, "calls");
  FILE *f = fopen(path, "ae");
  if (f != NULL) {
    fprintf(f, "%s %" PRIxPTR, function, (uintptr_t)arg1);
    if (argc == 2) fprintf(f, " %" PRIxPTR, (uintptr_t)arg2);
    fputc('\n', f);
    fclose(f);
  }
  SandboxFile(path, sizeof path, "nice");
  f = fopen(path, "we");
  if (f != NULL) {
    fprintf(f, "%d\n", getpriority(PRIO_PROCESS, 0));
    fclose(f);
  }
}

static int Result(const char *function) {
  char name[256];
  char path[4096];
  int result = 0;
  snprintf(name, sizeof name, "%s.result", function);
  SandboxFile(path, sizeof path, name);
  FILE *f = fopen(path, "re");
  if (f != NULL) {
    if (fscanf(f, "%d", &result) != 1) result = 0;
    fclose(f);
  }
  return result;
}

int KOVAHAIsHybrid(void *arg1, void *arg2) {
  Record("KOVAHAIsHybrid", 2, arg1, arg2);
  return Result("KOVAHAIsHybrid");
}

void HAGetOverviewStatus(void *arg1, void *arg2) { Record("HAGetOverviewStatus", 2, arg1, arg2); }

#ifndef WITHOUT_UPGRADE_HANDLE
int KOVAHAUpgradeHandle(void *arg) {
  Record("KOVAHAUpgradeHandle", 1, arg, NULL);
  return Result("KOVAHAUpgradeHandle");
}
#endif
