// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/atomic_rewrite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/unique_fd.h"

namespace kovaha {

namespace {

// The directory holding path, "." for a bare name.
std::string DirectoryOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in dir durable. A filesystem that cannot sync a directory (EINVAL) or one
// mounted read-only (EROFS, where the rename could not have happened) has nothing to sync.
int SyncDirectory(const std::string &dir) {
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  if (fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

}  // namespace

AtomicRewrite::~AtomicRewrite() {
  out_.reset();
  if (created_) unlink(temp_.c_str());
}

int AtomicRewrite::Fail(Step step, int error) {
  failed_ = step;
  errno = error;
  return error;
}

int AtomicRewrite::Create(const char *path) {
  target_ = path;
  temp_ = target_ + ".XXXXXX";
  UniqueFd fd(mkostemp(&temp_[0], O_CLOEXEC));
  if (!fd.valid()) return Fail(Step::kCreate, errno);
  created_ = true;
  out_ = Fdopen(std::move(fd), "we");
  return out_ ? 0 : Fail(Step::kCreate, errno);
}

int AtomicRewrite::Write(const void *data, size_t size) {
  // No stream: Create failed, or the rewrite was flushed, committed or failed already.
  if (!out_) return Fail(Step::kCreate, EBADF);
  errno = 0;  // a short fwrite need not set it
  if (fwrite(data, 1, size, out_.get()) != size) return Fail(Step::kWrite, errno != 0 ? errno : EIO);
  return 0;
}

int AtomicRewrite::Flush() {
  if (flushed_) return 0;
  if (!out_) return Fail(Step::kCreate, EBADF);
  // The data must be on disk before the name points at it, or a power loss right after
  // the rename leaves an empty or partial file under the old name.
  if (fflush(out_.get()) != 0 || fsync(fileno(out_.get())) != 0) return Fail(Step::kWrite, errno);
  if (out_.close() != 0) return Fail(Step::kWrite, errno);
  flushed_ = true;
  return 0;
}

int AtomicRewrite::Commit() {
  if (!created_) return Fail(Step::kCreate, EBADF);
  if (Flush() != 0) return errno;
  if (rename(temp_.c_str(), target_.c_str()) != 0) return Fail(Step::kRename, errno);
  created_ = false;
  flushed_ = false;
  directory_sync_error_ = SyncDirectory(DirectoryOf(target_));
  return 0;
}

}  // namespace kovaha
