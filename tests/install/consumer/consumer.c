// SPDX-License-Identifier: LGPL-2.1-or-later
/* A C program on the installed library: calls that are safe on a machine without HA (the
 * library's paths are the appliance's real ones) and the exported data. */
#include <stdio.h>
#include <string.h>

#include <kovaha_c.h>

static int failures;

static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "c consumer: %s\n", what);
    failures++;
  }
}

int main(void) {
  char value[64];
  int running;
  int row;

  running = KOVAHAIsRunning();
  expect(running == 0 || running == 1, "KOVAHAIsRunning answers neither 0 nor 1");

  memset(value, 0, sizeof value);
  expect(KOVAHAGetConf(HA_CONF_INVALID, 0, value, (int)sizeof value) == -1,
         "KOVAHAGetConf of HA_CONF_INVALID does not fail");
  expect(value[0] == '\0', "KOVAHAGetConf of HA_CONF_INVALID wrote a value");

  for (row = 0; row < HA_FILE_LOCK_COUNT; row++) {
    expect((int)rgshalckList[row].type == row, "rgshalckList is not in type order");
    expect(rgshalckList[row].path != NULL && strncmp(rgshalckList[row].path, "/tmp/ha/", 8) == 0,
           "a lock file of rgshalckList is not under /tmp/ha/");
  }
  expect(gHADLHandle == NULL && gHADLHandleRef == 0, "the main library is open before any call");

  if (failures == 0) {
    printf("c consumer: ok (HA %s)\n", running ? "enabled" : "not enabled");
  }
  return failures == 0 ? 0 : 1;
}
