// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/atomic_rewrite.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bounded_lock.h"
#include "base/scope_guard.h"
#include "base/unique_fd.h"

namespace kovaha {

namespace {

constexpr size_t kTemporarySuffixLength = 6;  // mkostemp's "XXXXXX"
constexpr int kCreateTries = 16;
// A clean-up holds a file it found for as long as an unlink takes; one that holds it longer
// is stopped or hung, and the writer makes another file rather than wait for it.
constexpr int kHoldSeconds = 1;

}  // namespace

void RemoveLeftTemporaries(int dir, const std::string &prefix, size_t suffix_length) {
  UniqueFd listed(fcntl(dir, F_DUPFD_CLOEXEC, 0));
  DIR *entries = listed.valid() ? fdopendir(listed.get()) : nullptr;
  if (entries == nullptr) return;
  (void)listed.release();  // closedir closes it
  const ScopeGuard close_entries([entries] { closedir(entries); });
  rewinddir(entries);  // the duplicate shares the offset of whatever read dir before
  while (const dirent *entry = readdir(entries)) {
    const std::string left = entry->d_name;
    if (left.size() != prefix.size() + suffix_length || left.compare(0, prefix.size(), prefix) != 0) continue;
    UniqueFd fd(openat(dir, left.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    // Held while the name goes: a writer that made the file just now waits for it, then
    // finds its file gone and makes another.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd.get(), F_OFD_SETLK, &whole) == 0) unlinkat(dir, left.c_str(), 0);
  }
}

bool HoldTemporary(int fd) {
  const int access = fcntl(fd, F_GETFL);
  if (access < 0) return false;
  if (!OpenFileLockWithin(fd, (access & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK, kHoldSeconds)) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (st.st_nlink == 0) {
    errno = ENOENT;
    return false;
  }
  return true;
}

void ReleaseTemporary(int fd) {
  struct flock whole = {};
  whole.l_type = F_UNLCK;
  whole.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &whole);
}

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncFolder(int folder) {
  if (fsync(folder) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

int SyncFolder(const std::string &folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return SyncFolder(fd.get());
}

AtomicRewrite::~AtomicRewrite() {
  out_.reset();
  if (created_) unlink(temp_.c_str());
  held_.reset();  // only once the name is gone
}

int AtomicRewrite::Fail(Step step, int error) {
  failed_ = step;
  errno = error;
  return error;
}

int AtomicRewrite::Create(const char *path) {
  target_ = path;
  {
    const UniqueFd dir(open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const size_t slash = target_.rfind('/');
    if (dir.valid())
      RemoveLeftTemporaries(dir.get(), (slash == std::string::npos ? target_ : target_.substr(slash + 1)) + ".",
                            kTemporarySuffixLength);
  }
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    temp_ = target_ + ".XXXXXX";
    UniqueFd fd(mkostemp(&temp_[0], O_CLOEXEC));
    if (!fd.valid()) return Fail(Step::kCreate, errno);
    // Held through a descriptor of its own: the stream's is closed before the rename.
    UniqueFd held(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!held.valid() || !HoldTemporary(held.get())) {
      // Another writer's clean-up found the file before it was held, or holds it and does
      // not go on: make another.
      if (held.valid() && errno == ENOENT) continue;
      const int error = errno;
      unlink(temp_.c_str());
      if (error == ETIMEDOUT) continue;
      return Fail(Step::kCreate, error);
    }
    held_ = std::move(held);
    return Opened(std::move(fd));
  }
  return Fail(Step::kCreate, EEXIST);
}

int AtomicRewrite::CreateAs(const char *path, const std::string &temp) {
  target_ = path;
  temp_ = temp;
  // As mkostemp makes it: created here and now, for the owner only.
  return Opened(UniqueFd(open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)));
}

int AtomicRewrite::Opened(UniqueFd fd) {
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
  held_.reset();
  directory_sync_error_ = SyncFolder(FolderOf(target_));
  return 0;
}

}  // namespace kovaha
