// SPDX-License-Identifier: LGPL-2.1-or-later
#include "frame/replacement_file.h"

#include <stdlib.h>
#include <string.h>

#include "base/scope_guard.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "ha";

namespace kovaha {

int ReplacementFile::ErrorCode() const {
  switch (temp_.failed_step()) {
    case AtomicRewrite::Step::kNone: return 0;
    case AtomicRewrite::Step::kCreate: return ERR_OPEN_FAILED;
    case AtomicRewrite::Step::kWrite: return ERR_WRITE_FAILED;
    case AtomicRewrite::Step::kRename: return ERR_RENAME_FAILED;
  }
  return ERR_WRITE_FAILED;
}

int ReplacementFile::Open(const char *path) {
  temp_.Create(path);
  return ErrorCode();
}

int ReplacementFile::Write(const void *data, size_t size) {
  temp_.Write(data, size);
  return ErrorCode();
}

int ReplacementFile::Flush() {
  temp_.Flush();
  return ErrorCode();
}

int ReplacementFile::CopyRest(FILE *in, int readFailureCode) {
  char *line = nullptr;
  size_t capacity = 0;
  ScopeGuard freeLine([&line] { free(line); });
  ssize_t length;
  while ((length = getline(&line, &capacity, in)) > 0) {
    if (temp_.Write(line, static_cast<size_t>(length)) != 0) return ErrorCode();
  }
  // Stopping short of the end (a read error, no memory for a long line) would lose the rest.
  return feof(in) ? 0 : readFailureCode;
}

int ReplacementFile::Commit() {
  if (temp_.Commit() != 0) return ErrorCode();
  // The new file is in place and stays: only its surviving a power loss is in doubt.
  if (temp_.directory_sync_error() != 0)
    HA_LOG_WARN("Failed to sync the folder of %s: %s", temp_.path().c_str(), strerror(temp_.directory_sync_error()));
  return 0;
}

}  // namespace kovaha
