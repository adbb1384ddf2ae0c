// SPDX-License-Identifier: LGPL-2.1-or-later
// The two password files of the sync transfer's rsync runs: the client side's password
// file and the rsync daemon's secrets file, both holding the caller's number.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kovaha_sync.h"

using kovaha::SysPath;
using kovaha::UniqueFd;

namespace {

// Replaces the file's content with text (no newline added). The file holds a secret, so
// it ends with mode 0600 even when it already existed with a wider mode, and the mode
// is narrowed before the secret is written. A symbolic link at the path is refused, not
// followed: it would have the secret written over, and narrowed, whatever file it names.
int WriteSecretFile(const char *fixedPath, const char *text) {
  UniqueFd fd(::open(SysPath(fixedPath), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0) return -1;
  size_t size = ::strlen(text);
  if (::write(fd.get(), text, size) != static_cast<ssize_t>(size)) return -1;
  return ::close(fd.release()) == 0 ? 0 : -1;
}

}  // namespace

int HASystemSyncGenPWFile(unsigned int n) {
  char password[1024] = {0};
  ::snprintf(password, sizeof password, "%u", n);
  if (WriteSecretFile(kovaha::kPathRsyncPassword, password) != 0) return -1;

  char secret[1024] = {0};
  ::snprintf(secret, sizeof secret, "root:%u", n);
  return WriteSecretFile(kovaha::kPathRsyncSecrets, secret);
}
