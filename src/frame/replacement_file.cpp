#include "frame/replacement_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/scope_guard.h"
#include "base/unique_fd.h"
#include "frame/halog.h"

namespace kovaha {

ReplacementFile::~ReplacementFile() {
  out_.reset();
  if (created_) unlink(tmpPath_);
}

int ReplacementFile::Open(const char *path) {
  target_ = path;
  if (HASnprintf(tmpPath_, sizeof tmpPath_, "%s.XXXXXX", path) < 0) return ERR_OPEN_FAILED;
  UniqueFd fd(mkostemp(tmpPath_, O_CLOEXEC));
  if (!fd.valid()) return ERR_OPEN_FAILED;
  created_ = true;
  out_ = Fdopen(std::move(fd), "we");
  return out_ ? 0 : ERR_OPEN_FAILED;
}

int ReplacementFile::CopyRest(FILE *in, int readFailureCode) {
  char *line = nullptr;
  size_t capacity = 0;
  ScopeGuard freeLine([&line] { free(line); });
  ssize_t length;
  while ((length = getline(&line, &capacity, in)) > 0) {
    if (fwrite(line, 1, static_cast<size_t>(length), out_.get()) != static_cast<size_t>(length))
      return ERR_WRITE_FAILED;
  }
  // Stopping short of the end (a read error, no memory for a long line) would lose the rest.
  return feof(in) ? 0 : readFailureCode;
}

int ReplacementFile::Commit() {
  if (out_.close() != 0) return ERR_WRITE_FAILED;
  if (rename(tmpPath_, target_) != 0) return ERR_RENAME_FAILED;
  created_ = false;
  return 0;
}

}  // namespace kovaha
