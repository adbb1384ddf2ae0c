// SPDX-License-Identifier: LGPL-2.1-or-later
#include "file_rewrite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_rewrite.h"
#include "base/unique_fd.h"

namespace kovacore {

using kovaha::UniqueFd;

namespace {

bool ReadAll(int fd, std::string *text) {
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      text->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// The directory part of path and its last component.
void SplitPath(const std::string &path, std::string *dir, std::string *base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

UniqueFd LockDirectory(const std::string &dir) {
  UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fd;
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return UniqueFd();
  }
  return fd;
}

}  // namespace

bool ReadFileText(const char *path, std::string *text) {
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  return fd.valid() && ReadAll(fd.get(), text);
}

int RewriteFile(const char *path, const std::function<bool(std::string &content)> &edit) {
  std::string dir;
  std::string base;
  SplitPath(path, &dir, &base);
  if (base.empty()) {
    errno = EISDIR;
    return -1;
  }
  UniqueFd dirLock = LockDirectory(dir);
  if (!dirLock.valid()) return -1;

  std::string content;
  struct stat old {};
  bool existed = false;
  {
    UniqueFd in(open(path, O_RDONLY | O_CLOEXEC));
    if (in.valid()) {
      if (fstat(in.get(), &old) != 0 || !ReadAll(in.get(), &content)) return -1;
      existed = true;
    } else if (errno != ENOENT) {
      return -1;
    }
  }
  if (!edit(content)) return -1;

  kovaha::AtomicRewrite out;
  if (out.Create(path) != 0) return -1;
  if (out.Write(content.data(), content.size()) != 0) return -1;
  // The content is written while only this user can read it; then the file takes the
  // mode and owner it is to have in place.
  const int fd = fileno(out.stream());
  if (existed && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Only root can hand the file back to its owner; anyone else writes it as their own.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return -1;
  }
  if (fchmod(fd, existed ? old.st_mode & 07777 : 0644) != 0) return -1;
  if (out.Commit() != 0) return -1;
  // The new content is in place: a caller told -1 would think the file as it was.
  if (out.directory_sync_error() != 0)
    syslog(LOG_WARNING, "Failed to sync the folder of %s: %s", path, strerror(out.directory_sync_error()));
  return 0;
}

}  // namespace kovacore
