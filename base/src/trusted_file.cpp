// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/trusted_file.h"

#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"

namespace kovaha {

namespace {

// What open answers for a name it must not follow or wait on: a link (ELOOP), a FIFO with
// no reader opened for writing (ENXIO), a folder opened for writing (EISDIR), a file where
// a folder was wanted (ENOTDIR), or something of another user's that the kernel will not
// let us open (EACCES). All of them are something that is not ours.
bool OpenFoundSomethingElse(int error) {
  return error == ELOOP || error == ENXIO || error == EISDIR || error == ENOTDIR || error == EACCES;
}

// Reads what is at name without following it: false with ENOENT when nothing is there.
bool LookAt(int dir, const char *name, struct stat *st) {
  return fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool IsTrusted(const struct stat &st, mode_t type) {
  if ((st.st_mode & S_IFMT) != type) return false;
  if (type != S_IFDIR && st.st_nlink != 1) return false;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UniqueFd OpenTrusted(int dir, const char *name, int flags, mode_t type) {
  UniqueFd fd(openat(dir, name, (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (OpenFoundSomethingElse(errno)) errno = kNotOurs;
    return fd;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return UniqueFd();
  if (!IsTrusted(st, type)) {
    errno = kNotOurs;
    return UniqueFd();
  }
  // A FIFO stays non-blocking for its reader's own waits; a file or folder reads the same
  // either way, and callers that hand it to a stream expect plain blocking reads.
  if (type != S_IFIFO) {
    const int status = fcntl(fd.get(), F_GETFL);
    if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return UniqueFd();
  }
  return fd;
}

bool TrustedFileExists(int dir, const char *name) {
  // Looked at through a descriptor that needs no right to read the file: a marker of ours
  // that nobody may read (0000, or 0444 for a writer) is there all the same.
  UniqueFd fd(openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  return fd.valid() && fstat(fd.get(), &st) == 0 && IsTrusted(st, S_IFREG);
}

bool RemoveNotOurs(int dir, const char *name) {
  struct stat st;
  if (!LookAt(dir, name, &st)) return errno == ENOENT;
  // Root's own files are trusted by everyone and replaced only by root.
  if (geteuid() != 0 && st.st_uid == 0) {
    errno = kNotOurs;
    return false;
  }
  if (unlinkat(dir, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT) return true;
  // A folder with something in it, or another user's file in a sticky folder we may not
  // clear: it stays, and the caller fails.
  errno = kNotOurs;
  return false;
}

UniqueFd OpenOrCreateTrusted(int dir, const char *name, int flags, mode_t mode, bool fresh) {
  flags &= ~(O_CREAT | O_EXCL | O_TRUNC);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!fresh) {
      UniqueFd fd = OpenTrusted(dir, name, flags, S_IFREG);
      if (fd.valid() || (errno != ENOENT && errno != kNotOurs)) return fd;
    }
    if (!RemoveNotOurs(dir, name)) return UniqueFd();
    UniqueFd fd(openat(dir, name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid()) {
      // Exactly mode, whatever the caller's umask.
      if (fchmod(fd.get(), mode) != 0) return UniqueFd();
      return fd;
    }
    // Something took the name in between: look once more at what it is.
    if (errno != EEXIST) return fd;
  }
  errno = kNotOurs;
  return UniqueFd();
}

bool TouchTrusted(int dir, const char *name, mode_t mode) {
  // A file of ours is kept without opening it: its owner may have made it read-only, and
  // that must not make it count as somebody else's.
  return TrustedFileExists(dir, name) || OpenOrCreateTrusted(dir, name, O_WRONLY, mode).valid();
}

namespace {

// Without a trailing slash, which would make an open follow a link at the name after all.
std::string WithoutTrailingSlash(const char *path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace

UniqueFd OpenTrustedFolder(const char *path) {
  return OpenTrusted(AT_FDCWD, WithoutTrailingSlash(path).c_str(), O_RDONLY | O_DIRECTORY, S_IFDIR);
}

UniqueFd OpenOrCreateTrustedFolder(const char *path, mode_t mode) {
  const std::string name = WithoutTrailingSlash(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueFd fd = OpenTrustedFolder(name.c_str());
    if (fd.valid() || (errno != ENOENT && errno != kNotOurs)) return fd;
    if (errno == kNotOurs && !RemoveNotOurs(AT_FDCWD, name.c_str())) return UniqueFd();
    if (mkdir(name.c_str(), mode) != 0 && errno != EEXIST) return UniqueFd();
  }
  errno = kNotOurs;
  return UniqueFd();
}

bool ReadSmallFile(int fd, std::string *text) {
  text->clear();
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (text->size() + static_cast<size_t>(n) > kSmallFileMax) {
      text->clear();
      errno = EFBIG;
      return false;
    }
    text->append(buf, static_cast<size_t>(n));
  }
}

std::string PathInFolder(int dir, const char *name) {
  return "/proc/self/fd/" + std::to_string(dir) + "/" + name;
}

const char *BaseName(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool IsUnderSharedFolder(const char *path) {
  for (const char *folder : kSharedFolders) {
    const SysPath shared(folder);
    if (strncmp(path, shared.c_str(), strlen(shared.c_str())) == 0) return true;
  }
  return false;
}

}  // namespace kovaha
