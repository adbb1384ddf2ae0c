// SPDX-License-Identifier: LGPL-2.1-or-later
// Taking the first line out of a text file, rewriting the rest through a temporary file.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/unique_file.h"
#include "frame/halog.h"
#include "frame/replacement_file.h"

static constexpr char kLogUnit[] = "ha";

static int FileRemoveFirstLineUnguarded(const char *path, char *buf, unsigned int size) {
  if (path == nullptr || buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  kovaha::UniqueFile in(fopen(path, "re"));
  if (!in) return -1;

  // The rest goes to a temporary file beside the original and replaces it by rename, so a
  // failure at any point leaves the original as it was.
  kovaha::ReplacementFile rest;
  int err = rest.Open(path);
  if (err == 0) {
    char *line = nullptr;
    size_t capacity = 0;
    kovaha::ScopeGuard freeLine([&line] { free(line); });
    ssize_t length = getline(&line, &capacity, in.get());
    if (length > 0) {
      snprintf(buf, size, "%s", line);
      err = rest.CopyRest(in.get(), ERR_READ_FAILED);
    } else if (!feof(in.get())) {
      err = ERR_READ_FAILED;
    }
  }
  if (err == 0) err = rest.Commit();
  if (err != 0) {
    HA_ERR_SET(err);
    return -1;
  }
  return 0;
}

int FileRemoveFirstLine(const char *path, char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return FileRemoveFirstLineUnguarded(path, buf, size); });
}
