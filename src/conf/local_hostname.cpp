// SPDX-License-Identifier: LGPL-2.1-or-later
// This node's own host name and whether it is host0.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/first_line.h"
#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

namespace {

// Arguments of the platform's host-name lock: take (with a 5-second wait) and release.
constexpr int kHostnameLockTake = 0x105;
constexpr int kHostnameLockWait = 5;
constexpr int kHostnameLockRelease = 0x100;

// The host-identity file under /tmp, when it passes the shared-folder rule: it decides
// which node this is, and /tmp is written by every local user. A planted file (another
// owner, writable by group or others, a link, a hard link, a FIFO) counts as missing;
// root's file counts for every caller.
kovaha::UniqueFd OpenTrustedHostnameFile() {
  return kovaha::OpenTrusted(AT_FDCWD, SysPath(kovaha::kPathHostnameOriginalTmp), O_RDONLY, S_IFREG);
}

}  // namespace

static int HAKOVALnxGetHostnameUnguarded(char *buf) {
  if (buf == nullptr) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
  }
  if (KVLIBFileLock(kHostnameLockTake, kHostnameLockWait) < 0) {
    HA_ERR_SET(ERR_LOCK_FAILED);
    return -1;
  }
  kovaha::ScopeGuard unlock([] { KVLIBFileUnlock(kHostnameLockRelease); });
  char name[kovaha::kHostnameSize] = {0};
  errno = 0;
  if (gethostname(name, sizeof name) != 0 || errno == ENAMETOOLONG) {
    HA_ERR_SET(ERR_HOSTNAME_FAILED);
    return -1;
  }
  name[sizeof name - 1] = '\0';
  char *dot = strchr(name, '.');
  if (dot != nullptr) *dot = '\0';
  snprintf(buf, kovaha::kHostnameSize, "%s", name);
  return name[0] == '\0' ? 0 : 1;
}

int HAKOVALnxGetHostname(char *buf) {
  return kovaha::NoThrow(-1, [&] { return HAKOVALnxGetHostnameUnguarded(buf); });
}

static int GetLocalHostnameUnguarded(char *buf) {
  if (buf == nullptr) {
    HA_LOG_ERR("Bad parameter.");
    return -1;
  }
  kovaha::UniqueFd fd = OpenTrustedHostnameFile();
  if (!fd.valid()) fd.reset(open(SysPath(kovaha::kPathHostnameOriginalVar), O_RDONLY | O_CLOEXEC));
  if (fd.valid()) {
    char line[kovaha::kHostnameSize] = {0};
    // The file holds the bare name, but "echo name > file" writes a line end after it: kept,
    // it would never equal the configured host0, so this node would take the peer's keys.
    size_t length = kovaha::ReadFirstLine(fd.get(), line, sizeof line) > 0 ? strlen(line) : 0;
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    if (line[0] != '\0') {
      snprintf(buf, kovaha::kHostnameSize, "%s", line);
      return 1;
    }
  }
  int r = HAKOVALnxGetHostname(buf);
  if (r == 1) return 1;
  HA_LOG_ERR("Failed to get hostname." HA_LAST_ERR_FMT, HA_LAST_ERR_ARGS);
  return r;
}

int GetLocalHostname(char *buf) {
  return kovaha::NoThrow(-1, [&] { return GetLocalHostnameUnguarded(buf); });
}

static std::string GetLocalHostnameUnguarded() {
  char buf[kovaha::kHostnameSize] = {0};
  if (GetLocalHostname(buf) != 1) HA_LOG_ERR("Failed to get hostname.");
  return std::string(buf);
}

std::string GetLocalHostname() {
  return kovaha::NoThrow(std::string(), [&] { return GetLocalHostnameUnguarded(); });
}

static int KOVAHAGetHostDirectionUnguarded() {
  kovaha::PriorityBracket bracket;
  char host0[kovaha::kHostnameSize] = {0};
  if (KOVAHAGetConf(HA_CONF_HOST0, 0, host0, sizeof host0) != 0) {
    HA_LOG_ERR("Failed to get conf %s", "host0");
    return -1;
  }
  char own[kovaha::kHostnameSize] = {0};
  if (GetLocalHostname(own) < 1) {
    HA_LOG_ERR("Failed to get host name");
    return -1;
  }
  return strcmp(host0, own) == 0 ? 0 : 1;
}

int KOVAHAGetHostDirection(void) {
  return kovaha::NoThrow(-1, [] { return KOVAHAGetHostDirectionUnguarded(); });
}
