// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kit/test_root.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "kit/file_io.h"

namespace kovaha::kit {
namespace {

// Builds directory trees for tests and takes them down again. MakeTestRoot creates a uniquely
// named directory and has LayOutTestRoot fill it, calling RemoveTree if that fails. The file and
// link writers first pass the parent path to MakeDirs; for "/a" that parent is "", for which
// MakeDirs does nothing and succeeds.
std::string ParentOf(const std::string &path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

std::string TempParent() {
  const char *tmp = getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

bool LayOutTestRoot(const std::string &root) {
  for (const char *dir : {"/etc", "/usr/bin", "/var/lib", "/var/run"}) {
    if (!MakeDirs(root + dir)) return false;
  }
  // The umask can strip bits from mkdir's mode, so chmod sets 1777 explicitly.
  return MakeDirs(root + "/tmp") && chmod((root + "/tmp").c_str(), 01777) == 0;
}

std::string MakeTestRoot(const std::string &parent, const std::string &prefix) {
  std::string root = parent + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the X's inside root itself and creates the directory with mode 0700, hence
  // the chmod that follows.
  if (mkdtemp(root.data()) == nullptr) return "";
  if (chmod(root.c_str(), 0755) != 0 || !LayOutTestRoot(root)) {
    // The cleanup's own system calls may overwrite errno.
    const int saved = errno;
    RemoveTree(root);
    errno = saved;
    return "";
  }
  return root;
}

bool MakeDirs(const std::string &path, mode_t mode) {
  // Starting at 1 skips the leading slash: "/a/b" makes "/a" at pos 2 and "/a/b" at pos 4.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteFileAt(const std::string &path, const std::string &content, mode_t mode) {
  if (!MakeDirs(ParentOf(path))) return false;
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  // fchmod comes last because open's mode is subject to the umask and ignored for an existing
  // file.
  return fd.valid() && fileio::WriteAll(fd.get(), content) && fchmod(fd.get(), mode) == 0;
}

bool WriteFixed(const std::string &root, const std::string &fixed, const std::string &content, mode_t mode) {
  return WriteFileAt(root + fixed, content, mode);
}

bool SymlinkAt(const std::string &path, const std::string &target) {
  return MakeDirs(ParentOf(path)) && symlink(target.c_str(), path.c_str()) == 0;
}

bool RemoveTree(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so a link to a directory is unlinked and its target kept.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  chmod(path.c_str(), 0700);
  bool ok = true;
  if (DIR *dir = opendir(path.c_str())) {
    while (struct dirent *e = readdir(dir)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      // The recursive call stands first so that one failure does not stop the remaining entries
      // from being removed.
      ok = RemoveTree(path + "/" + e->d_name) && ok;
    }
    closedir(dir);
  }
  return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace kovaha::kit
