/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The instant cluster tool of the benchmarks: installed at every tool path of a sandbox, it
 * copies its canned answer to standard output and exits 0, so that a benchmark of a query
 * measures the query and the cost of starting a program, not a tool's work.
 *
 * The answer is $KOVAHA_SANDBOX_ROOT/canned/NAME.ARG2 when that file exists, else
 * $KOVAHA_SANDBOX_ROOT/canned/NAME (NAME: the last part of argv[0]; ARG2: the second
 * argument, e.g. the resource of "crm_resource --resource R --locate"). Built static, so
 * that its own start costs no dynamic linking. */
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int CopyToStdout(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    if (write(STDOUT_FILENO, buf, (size_t)n) != n) break;
  }
  close(fd);
  return 1;
}

int main(int argc, char **argv) {
  const char *root = getenv("KOVAHA_SANDBOX_ROOT");
  if (root == NULL || argc < 1) return 2;
  const char *slash = strrchr(argv[0], '/');
  const char *name = slash != NULL ? slash + 1 : argv[0];
  char path[PATH_MAX];
  if (argc > 2 && snprintf(path, sizeof path, "%s/canned/%s.%s", root, name, argv[2]) < (int)sizeof path &&
      CopyToStdout(path))
    return 0;
  if (snprintf(path, sizeof path, "%s/canned/%s", root, name) < (int)sizeof path) CopyToStdout(path);
  return 0;
}
