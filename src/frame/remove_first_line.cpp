// Taking the first line out of a text file, rewriting the rest through a temporary file.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "frame/halog.h"
#include "frame/raii.h"

static constexpr char kLogUnit[] = "ha";

int FileRemoveFirstLine(const char *path, char *buf, unsigned int size) {
  if (path == nullptr || buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  kovaha::UniqueFile in(fopen(path, "re"));
  if (!in) return -1;

  // The rest goes to a temporary file beside the original and replaces it by rename, so a
  // failure at any point leaves the original as it was.
  char tmpPath[4096] = {0};
  if (HASnprintf(tmpPath, sizeof tmpPath, "%s.XXXXXX", path) < 0) {
    HA_ERR_SET(ERR_OPEN_FAILED);
    return -1;
  }
  kovaha::UniqueFd fd(mkostemp(tmpPath, O_CLOEXEC));
  if (!fd.valid()) {
    HA_ERR_SET(ERR_OPEN_FAILED);
    return -1;
  }
  kovaha::ScopeGuard removeTmp([&tmpPath] { unlink(tmpPath); });
  kovaha::UniqueFile out(fdopen(fd.get(), "we"));
  if (!out) {
    HA_ERR_SET(ERR_OPEN_FAILED);
    return -1;
  }
  fd.release();

  char *line = nullptr;
  size_t capacity = 0;
  kovaha::ScopeGuard freeLine([&line] { free(line); });
  ssize_t length = getline(&line, &capacity, in.get());
  if (length > 0) snprintf(buf, size, "%s", line);
  while (length > 0 && (length = getline(&line, &capacity, in.get())) > 0) {
    if (fwrite(line, 1, static_cast<size_t>(length), out.get()) != static_cast<size_t>(length)) {
      HA_ERR_SET(ERR_WRITE_FAILED);
      return -1;
    }
  }
  // Stopping short of the end (a read error, no memory for a long line) would lose the rest.
  if (!feof(in.get())) {
    HA_ERR_SET(ERR_READ_FAILED);
    return -1;
  }
  if (out.close() != 0) {
    HA_ERR_SET(ERR_WRITE_FAILED);
    return -1;
  }
  if (rename(tmpPath, path) != 0) {
    HA_ERR_SET(ERR_RENAME_FAILED);
    return -1;
  }
  removeTmp.dismiss();
  return 0;
}
