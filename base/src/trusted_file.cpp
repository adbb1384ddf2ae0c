// SPDX-License-Identifier: LGPL-2.1-or-later
#include "base/trusted_file.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"

namespace kovaha {

namespace {

// Unique names beside a fixed name: tries before giving up on names that are taken.
constexpr int kNameAttempts = 8;

// What open answers for a name it must not follow or wait on: a link (ELOOP), a FIFO with
// no reader opened for writing (ENXIO), a folder opened for writing (EISDIR), a file where
// a folder was wanted (ENOTDIR), or something of another user's that the kernel will not
// let us open (EACCES). All of them are something that is not ours.
bool OpenFoundSomethingElse(int error) {
  return error == ELOOP || error == ENXIO || error == EISDIR || error == ENOTDIR || error == EACCES;
}

// Reads what is at name without following it: false with ENOENT when nothing is there.
bool LookAt(int dir, const char *name, struct stat *st) { return fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW) == 0; }

constexpr char kNewTag[] = ".new.";  // the tag of a file or folder on its way in
constexpr size_t kNameLetters = 8;

// A name beside name that nothing has yet, most likely: name, tag and 8 random letters.
std::string NameBeside(const char *name, const char *tag) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> calls{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // Before the kernel's pool is ready: names only need to differ, the exclusive create
    // or rename that follows refuses one that is taken.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
           (static_cast<uint64_t>(getpid()) << 44) ^ calls.fetch_add(1);
  }
  std::string beside = std::string(name) + tag;
  for (size_t letter = 0; letter < kNameLetters; ++letter, bits >>= 6) beside += kLetters[bits % (sizeof kLetters - 1)];
  return beside;
}

// The full name of name in dir, for a log line.
std::string Shown(int dir, const std::string &name) {
  if (dir == AT_FDCWD || name[0] == '/') return name;
  char folder[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(dir)).c_str(), folder, sizeof folder - 1);
  return (n > 0 ? std::string(folder, static_cast<size_t>(n)) : "?") + "/" + name;
}

// Gives what fd holds exactly mode and, when the caller may (it is a member), group. A
// caller outside the group keeps it to itself: a group of its own choosing would let in
// others that the rule would then refuse.
bool GiveModeAndGroup(int fd, mode_t mode, gid_t group) {
  if (group != kNoGroup && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    if (errno != EPERM) return false;
    mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG | S_IRWXO);
  }
  return fchmod(fd, mode) == 0;
}

// A shared object that its owner or root finds not exactly as it is to be (an older
// version's, one a member made before root came) is brought to it: root takes it over,
// the owner gives it the group. Only ever called where the wider access is harmless, or
// the narrower one takes effect at once (a folder's modes are checked at every lookup).
bool ShareAsMade(int fd, const struct stat &st, mode_t mode, gid_t group) {
  if (group == kNoGroup || (st.st_uid == 0 && st.st_gid == group && (st.st_mode & 07777) == mode)) return true;
  if (geteuid() == 0) return fchown(fd, 0, group) == 0 && fchmod(fd, mode) == 0;
  if (st.st_uid != geteuid() || (st.st_gid == group && (st.st_mode & 07777) == mode)) return true;
  // One this caller made private when it could not give the group stays so.
  if (st.st_gid != group && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return true;
  return GiveModeAndGroup(fd, mode, group);
}

// Removes the temporary name beside a fixed one, keeping errno of what failed.
void RemoveBeside(int dir, const std::string &temp, int flags) {
  const int error = errno;
  unlinkat(dir, temp.c_str(), flags);
  errno = error;
}

// Removes the files that writers killed (or cut off by a crash) on their way in left beside
// name: CreateFileBeside holds each until it is in place, so one nobody holds is dead.
void RemoveLeftBeside(int dir, const char *name) {
  const std::string path = name;
  if (dir != AT_FDCWD) return RemoveLeftTemporaries(dir, path + kNewTag, kNameLetters);
  const UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) RemoveLeftTemporaries(folder.get(), path.substr(path.rfind('/') + 1) + kNewTag, kNameLetters);
}

// Makes a new regular file with mode and group under a unique name beside name: the
// descriptor (opened with flags, and held until PutInPlace), and the name in *temp.
UniqueFd CreateFileBeside(int dir, const char *name, int flags, mode_t mode, gid_t group, std::string *temp) {
  RemoveLeftBeside(dir, name);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *temp = NameBeside(name, kNewTag);
    UniqueFd fd(openat(dir, temp->c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.valid() && !HoldTemporary(fd.get())) {
      // Another writer's clean-up found it before it was held: it is gone, make another.
      if (errno == ENOENT) continue;
      const int error = errno;
      RemoveBeside(dir, *temp, 0);
      // Or one holds it and does not go on: leave it that file, make another.
      if (error == ETIMEDOUT) continue;
      errno = error;
      return UniqueFd();
    }
    if (fd.valid()) {
      if (GiveModeAndGroup(fd.get(), mode, group)) return fd;
      RemoveBeside(dir, *temp, 0);
      return UniqueFd();
    }
    if (errno != EEXIST) return fd;
  }
  return UniqueFd();
}

// Puts the object made at temp in name's place: over what is there when replace is set,
// else only where nothing is (EEXIST otherwise). Removes temp when that fails.
bool PutInPlace(int dir, const std::string &temp, const char *name, bool replace, int removeFlags) {
  if (renameat2(dir, temp.c_str(), dir, name, replace ? 0 : RENAME_NOREPLACE) == 0) return true;
  RemoveBeside(dir, temp, removeFlags);
  return false;
}

// True when a file of ours grants group or others more than mode: an older version's lock
// file that others may still hold open, whatever its mode says now.
bool GrantsMoreThan(const struct stat &st, mode_t mode) { return (st.st_mode & 066 & ~mode) != 0; }

}  // namespace

bool IsTrusted(const struct stat &st, mode_t type, gid_t group) {
  if ((st.st_mode & S_IFMT) != type) return false;
  if (type != S_IFDIR && st.st_nlink != 1) return false;
  if (group != kNoGroup && st.st_gid == group) return (st.st_mode & S_IWOTH) == 0;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UniqueFd OpenTrusted(int dir, const char *name, int flags, mode_t type, gid_t group, struct stat *st) {
  UniqueFd fd(openat(dir, name, (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    // A file of the caller's own that its mode closes to this access is still its own: it
    // is refused as it is, never moved aside.
    if (errno == EACCES && LookAt(dir, name, st) && st->st_uid == geteuid()) {
      errno = EACCES;
      return fd;
    }
    if (OpenFoundSomethingElse(errno)) errno = kNotOurs;
    return fd;
  }
  if (fstat(fd.get(), st) != 0) return UniqueFd();
  if (!IsTrusted(*st, type, group)) {
    errno = kNotOurs;
    return UniqueFd();
  }
  // A FIFO stays non-blocking for its reader's own waits, and O_NONBLOCK changes nothing
  // for a regular file; a folder is handed back blocking, as callers expect of it.
  if (type == S_IFDIR) {
    const int status = fcntl(fd.get(), F_GETFL);
    if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return UniqueFd();
  }
  return fd;
}

UniqueFd OpenTrusted(int dir, const char *name, int flags, mode_t type, gid_t group) {
  struct stat st;
  return OpenTrusted(dir, name, flags, type, group, &st);
}

bool TrustedFileExists(int dir, const char *name) {
  // A look at the name needs no right to read the file: a marker of ours that nobody may
  // read (0000, or 0444 for a writer) is there all the same.
  struct stat st;
  return LookAt(dir, name, &st) && IsTrusted(st, S_IFREG);
}

bool MoveAsideNotOurs(int dir, const char *name, mode_t type, gid_t group) {
  struct stat st;
  if (!LookAt(dir, name, &st)) return errno == ENOENT;
  // Two writers that both found the same planted thing: the one that comes second must not
  // move the first one's new file (and the lock it holds) aside.
  if (IsTrusted(st, type, group)) {
    errno = EEXIST;
    return false;
  }
  // Root's own files are trusted by everyone and moved only by root.
  if (geteuid() != 0 && st.st_uid == 0) {
    errno = kNotOurs;
    return false;
  }
  // A rename neither follows a link nor looks inside a folder, and what was there is kept
  // for whoever wants to know who put it there.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string aside = NameBeside(name, ".not-ours.");
    if (renameat2(dir, name, dir, aside.c_str(), RENAME_NOREPLACE) == 0) {
      // In the library's line form: the base has no logger of its own.
      syslog(LOG_WARNING, "[HA-WARN] base:%d: %s is not ours: moved aside to %s", __LINE__, Shown(dir, name).c_str(),
             Shown(dir, aside).c_str());
      return true;
    }
    if (errno == ENOENT) return true;
    if (errno != EEXIST) break;
  }
  // Another user's in a sticky folder, for a caller that is not root: it stays, and the
  // caller fails.
  errno = kNotOurs;
  return false;
}

UniqueFd OpenOrCreateTrusted(int dir, const char *name, int flags, mode_t mode, bool fresh, gid_t group) {
  flags &= ~(O_CREAT | O_EXCL | O_TRUNC);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueFd found = OpenTrusted(dir, name, flags, S_IFREG, group);
    struct stat st;
    if (found.valid()) {
      if (fstat(found.get(), &st) != 0) return UniqueFd();
      // Root's file is replaced by root alone.
      if ((fresh || GrantsMoreThan(st, mode)) && geteuid() != 0 && st.st_uid == 0) {
        errno = kNotOurs;
        return UniqueFd();
      }
      if (!fresh && !GrantsMoreThan(st, mode))
        return ShareAsMade(found.get(), st, mode, group) ? std::move(found) : UniqueFd();
    } else if (errno == kNotOurs) {
      if (!MoveAsideNotOurs(dir, name, S_IFREG, group)) {
        if (errno == EEXIST) continue;  // ours now: look again
        return UniqueFd();
      }
    } else if (errno != ENOENT) {
      return found;
    }
    std::string temp;
    UniqueFd made = CreateFileBeside(dir, name, flags, mode, group, &temp);
    if (!made.valid()) return made;
    if (PutInPlace(dir, temp, name, found.valid(), 0)) {
      ReleaseTemporary(made.get());  // the name is the fixed one now
      return made;
    }
    // Something took the name in between: look once more at what it is.
    if (errno != EEXIST) return UniqueFd();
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

// Makes the folder at name complete (mode, group) under a unique name beside it, then puts
// it in place where nothing is. False with errno (EEXIST when something came first).
bool MakeFolder(const std::string &name, mode_t mode, gid_t group) {
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    temp = NameBeside(name.c_str(), kNewTag);
    if (mkdir(temp.c_str(), S_IRWXU) == 0) break;
    if (errno != EEXIST || attempt + 1 == kNameAttempts) return false;
  }
  const UniqueFd fd(open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || !GiveModeAndGroup(fd.get(), mode, group)) {
    RemoveBeside(AT_FDCWD, temp, AT_REMOVEDIR);
    return false;
  }
  return PutInPlace(AT_FDCWD, temp, name.c_str(), false, AT_REMOVEDIR);
}

}  // namespace

UniqueFd OpenTrustedFolder(const char *path, gid_t group) {
  return OpenTrusted(AT_FDCWD, WithoutTrailingSlash(path).c_str(), O_RDONLY | O_DIRECTORY, S_IFDIR, group);
}

UniqueFd OpenOrCreateTrustedFolder(const char *path, mode_t mode, gid_t group) {
  const std::string name = WithoutTrailingSlash(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UniqueFd fd = OpenTrustedFolder(name.c_str(), group);
    struct stat st;
    if (fd.valid())
      return fstat(fd.get(), &st) == 0 && ShareAsMade(fd.get(), st, mode, group) ? std::move(fd) : UniqueFd();
    if (errno != ENOENT && errno != kNotOurs) return fd;
    if (errno == kNotOurs && !MoveAsideNotOurs(AT_FDCWD, name.c_str(), S_IFDIR, group)) {
      if (errno == EEXIST) continue;  // ours now: look again
      return UniqueFd();
    }
    if (!MakeFolder(name, mode, group) && errno != EEXIST) return UniqueFd();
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

bool ReadSmallFile(int fd, std::string *text, off_t size) {
  if (size < 0 || static_cast<size_t>(size) > kSmallFileMax) return ReadSmallFile(fd, text);
  // One byte more than fstat saw: getting exactly the size back is the end of the file.
  // Anything else (the file changed meanwhile) is read on as usual.
  text->resize(static_cast<size_t>(size) + 1);
  ssize_t n;
  do {
    n = read(fd, &(*text)[0], text->size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    text->clear();
    return false;
  }
  text->resize(static_cast<size_t>(n));
  if (n == size) return true;
  std::string rest;
  if (!ReadSmallFile(fd, &rest)) {
    text->clear();
    return false;
  }
  if (text->size() + rest.size() > kSmallFileMax) {
    text->clear();
    errno = EFBIG;
    return false;
  }
  text->append(rest);
  return true;
}

std::string PathInFolder(int dir, const char *name) { return "/proc/self/fd/" + std::to_string(dir) + "/" + name; }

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
