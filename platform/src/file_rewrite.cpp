// SPDX-License-Identifier: LGPL-2.1-or-later
#include "file_rewrite.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "base/atomic_rewrite.h"
#include "base/bounded_lock.h"
#include "base/fixed_paths.h"
#include "base/scope_guard.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"

namespace kovacore {

using kovaha::UniqueFd;

namespace {

constexpr mode_t kLockFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;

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

// Makes the folders above path that are missing (a system without /var/run yet, a
// sandbox), as the system's own would be.
void MakeParents(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (slash + 1 < path.size()) mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

// Opens the folder at path, made when missing; its parents too when they are.
UniqueFd OpenOrMakeFolder(const std::string &path) {
  UniqueFd fd = kovaha::OpenOrCreateTrustedFolder(path.c_str(), kLockFolderMode);
  if (!fd.valid() && errno == ENOENT) {
    MakeParents(path);
    fd = kovaha::OpenOrCreateTrustedFolder(path.c_str(), kLockFolderMode);
  }
  return fd;
}

// fd when it is a folder of this user's own (root's is trusted by the rule but not this
// user's to use), else an invalid one with kNotOurs.
UniqueFd OnlyOurs(UniqueFd fd) {
  struct stat st;
  if (fd.valid() && (fstat(fd.get(), &st) != 0 || st.st_uid != geteuid())) {
    errno = kovaha::kNotOurs;
    return UniqueFd();
  }
  return fd;
}

// How many names a caller that is not root may keep its locks under in /tmp: another user
// may have taken the first (a sticky /tmp lets nobody move it), and the next free one is
// used instead.
constexpr int kUserLockFolderNames = 8;

std::string UserLockFolder(int n) {
  std::string path = kovaha::SysPath(kovaha::kPathPlatformUserRewriteLocks).c_str() + std::to_string(geteuid());
  return n == 0 ? path : path + "." + std::to_string(n);
}

// The folder of this user's rewrite locks, made when missing. A caller that is not root
// takes the first of its names that already is its own, so that every writer of the user
// keeps using one folder, whatever is made or removed at the other names meanwhile; only
// when none is, it makes the first it can.
UniqueFd OpenLockFolder() {
  if (geteuid() == 0) return OnlyOurs(OpenOrMakeFolder(kovaha::SysPath(kovaha::kPathPlatformRewriteLocks).c_str()));
  for (int n = 0; n < kUserLockFolderNames; ++n) {
    UniqueFd fd = OnlyOurs(kovaha::OpenTrustedFolder(UserLockFolder(n).c_str()));
    if (fd.valid()) return fd;
  }
  for (int n = 0; n < kUserLockFolderNames; ++n) {
    UniqueFd fd = OnlyOurs(OpenOrMakeFolder(UserLockFolder(n)));
    if (fd.valid()) {
      if (n > 0)
        syslog(LOG_WARNING, "%s is not ours: rewrite locks are kept in %s", UserLockFolder(0).c_str(),
               UserLockFolder(n).c_str());
      return fd;
    }
    if (errno != kovaha::kNotOurs) return fd;
  }
  errno = kovaha::kNotOurs;
  return UniqueFd();
}

// FNV-1a: the lock's name needs only to tell file names apart, not to resist anyone.
uint64_t NameHash(const std::string &name) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// How long a writer waits for the file's rewrite lock while its holder makes no progress
// (each rewrite records its temporary file in the lock file, which restarts the wait): a
// rewrite holds it for milliseconds, so a holder still there after this is stopped or
// hung, and the write fails rather than wait for it for ever.
constexpr int kRewriteLockSeconds = 10;

// Takes the rewrite lock of the file base in the folder dir, whatever way the caller
// spells the folder: the lock is named for the folder's device and inode. Every writer of
// the file, the one that first makes the lock file included, holds the lock of the one
// file at that name.
UniqueFd LockRewrite(const char *path, const std::string &dir, const std::string &base) {
  struct stat folder;
  if (stat(dir.c_str(), &folder) != 0) return UniqueFd();
  UniqueFd locks = OpenLockFolder();
  if (!locks.valid()) return locks;
  char name[96];
  snprintf(name, sizeof name, "rewrite.%llx.%llx.%016llx.lock", static_cast<unsigned long long>(folder.st_dev),
           static_cast<unsigned long long>(folder.st_ino), static_cast<unsigned long long>(NameHash(base)));
  UniqueFd fd = kovaha::LockFileWithin(locks.get(), name, kLockFileMode, kRewriteLockSeconds);
  if (!fd.valid() && errno == ETIMEDOUT) {
    syslog(LOG_ERR, "Gave up waiting for the rewrite lock of %s after %d s", path, kRewriteLockSeconds);
    errno = ETIMEDOUT;  // the caller reads the failure's, whatever logging left
  }
  return fd;
}

// The temporary file of a rewrite is named in the file's lock before it is made and
// forgotten once it is gone, so a writer killed in between (a crash, a kill) leaves its name
// there: the next writer of the file, holding the same lock, takes that file away. Killed
// writers then never pile temporary files up beside the file.
constexpr size_t kTemporarySuffixLength = 6;  // as mkstemp's "XXXXXX"
constexpr int kTemporaryNameTries = 16;

bool IsTemporaryOf(const std::string &name, const std::string &base) {
  return name.size() == base.size() + 1 + kTemporarySuffixLength && name.compare(0, base.size(), base) == 0 &&
         name[base.size()] == '.' && name.find('/') == std::string::npos;
}

// base followed by a dot and six random letters or digits, as mkstemp names its files.
bool NewTemporaryName(const std::string &base, std::string *name) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTemporarySuffixLength];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  *name = base + ".";
  for (unsigned char r : random) *name += kLetters[r % (sizeof kLetters - 1)];
  return true;
}

void RemoveLeftTemporary(int lock, const std::string &dir, const std::string &base) {
  char left[NAME_MAX + 1] = {0};
  const ssize_t n = pread(lock, left, sizeof left - 1, 0);
  if (n <= 0 || !IsTemporaryOf(std::string(left, static_cast<size_t>(n)), base)) return;
  const std::string path = dir + "/" + left;
  struct stat st;
  // Only a file this user made: the lock, and so the name in it, is this user's alone.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
}

// Synced before the file is made: a crash must not keep the file and lose its name.
bool RecordTemporary(int lock, const std::string &name) {
  return pwrite(lock, name.data(), name.size(), 0) == static_cast<ssize_t>(name.size()) &&
         ftruncate(lock, static_cast<off_t>(name.size())) == 0 && fsync(lock) == 0;
}

// Creates out's temporary file beside path under a name first recorded in the lock.
int CreateRecorded(int lock, const char *path, const std::string &dir, const std::string &base,
                   kovaha::AtomicRewrite *out) {
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::string name;
    if (!NewTemporaryName(base, &name) || !RecordTemporary(lock, name)) return -1;
    if (out->CreateAs(path, dir + "/" + name) == 0) return 0;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Opens path for reading; under a shared folder only a file of ours, anything else
// failing with kNotOurs.
UniqueFd OpenForReading(const char *path) {
  if (kovaha::IsUnderSharedFolder(path)) return kovaha::OpenTrusted(AT_FDCWD, path, O_RDONLY, S_IFREG);
  return UniqueFd(open(path, O_RDONLY | O_CLOEXEC));
}

bool ReadOpened(const char *path, int fd, std::string *text) {
  return kovaha::IsUnderSharedFolder(path) ? kovaha::ReadSmallFile(fd, text) : ReadAll(fd, text);
}

}  // namespace

bool ReadFileText(const char *path, std::string *text) {
  if (kovaha::IsUnderSharedFolder(path)) {
    // The size the trust check's fstat saw lets a small file be read with one call.
    struct stat st;
    UniqueFd fd = kovaha::OpenTrusted(AT_FDCWD, path, O_RDONLY, S_IFREG, kovaha::kNoGroup, &st);
    if (!fd.valid() && errno == kovaha::kNotOurs) errno = ENOENT;  // not ours reads as missing
    return fd.valid() && kovaha::ReadSmallFile(fd.get(), text, st.st_size);
  }
  UniqueFd fd = OpenForReading(path);
  return fd.valid() && ReadOpened(path, fd.get(), text);
}

int RewriteFile(const char *path, const std::function<bool(std::string &content)> &edit) {
  std::string dir;
  std::string base;
  SplitPath(path, &dir, &base);
  if (base.empty()) {
    errno = EISDIR;
    return -1;
  }
  UniqueFd lock = LockRewrite(path, dir, base);
  if (!lock.valid()) return -1;
  RemoveLeftTemporary(lock.get(), dir, base);
  // Forgotten on every way out, after out below is gone, which removes a temporary file it
  // did not rename.
  const kovaha::ScopeGuard forget_temporary([&lock] {
    const int error = errno;  // the caller reads the failure's
    (void)!ftruncate(lock.get(), 0);
    errno = error;
  });

  std::string content;
  struct stat old {};
  bool existed = false;
  {
    UniqueFd in = OpenForReading(path);
    if (in.valid()) {
      if (fstat(in.get(), &old) != 0 || !ReadOpened(path, in.get(), &content)) return -1;
      existed = true;
    } else if (errno == kovaha::kNotOurs) {
      // Nothing of it is read: it is moved aside, and the new file is ours alone. The
      // rename would replace a file, but not a folder, and it must not run when we may not.
      if (!kovaha::MoveAsideNotOurs(AT_FDCWD, path)) return -1;
    } else if (errno != ENOENT) {
      return -1;
    }
  }
  if (!edit(content)) return -1;

  kovaha::AtomicRewrite out;
  if (CreateRecorded(lock.get(), path, dir, base, &out) != 0) return -1;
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
