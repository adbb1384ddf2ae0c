// SPDX-License-Identifier: LGPL-2.1-or-later
// The resource manager's fixed configuration for the pair: erasing it, and loading it
// through a cluster-shell command file until the resource manager lists every resource.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/trusted_file.h"
#include "base/unique_fd.h"
#include "conf/type_keys.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"
#include "frame/tool_output.h"
#include "kovaha_conf.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

// Reset: tests of the resource count, one second apart, until the configuration is empty.
constexpr int kEmptyTests = 32;
constexpr unsigned int kEmptyPauseSeconds = 1;

// Init: pause after the reset, pause before each count, applications of the file.
constexpr unsigned int kAfterResetSeconds = 10;
constexpr unsigned int kBeforeCountSeconds = 5;
constexpr int kApplications = 3;

// The cluster-shell commands of the whole configuration (despite the file's name, not
// XML). Every blank counts, the doubled ones too: this is the text the pair was set up with.
constexpr const char *kCommandLines[] = {
    "configure\n",
    "property stonith-enabled=false\n",
    "property no-quorum-policy=ignore\n",
    "rsc_defaults resource-stickiness=100\n",
    "primitive DUMMY_START ocf:kovaris:Dummy\n",
    "primitive DUMMY_END ocf:kovaris:Dummy\n",
    "primitive SERV ocf:kovaris:ocf_wrapper_serv op start interval=\"0\" timeout=\"4800s\" op stop interval=\"0\" "
    "timeout=\"600s\" op monitor interval=\"30s\" timeout=\"300s\"  meta migration-threshold=1\n",
    "primitive FS ocf:kovaris:ocf_wrapper_fs params initscript=/usr/kova/kovaha/etc.defaults/rc.volume type=FS op "
    "start interval=\"0\" timeout=\"1200s\" op stop interval=\"0\" timeout=\"600s\" op monitor interval=\"30s\" "
    "timeout=\"300s\"  meta migration-threshold=1\n",
    "primitive IP ocf:kovaris:IPaddr2 op start interval=\"0\" timeout=\"1200s\" op stop interval=\"0\" "
    "timeout=\"600s\" op monitor interval=\"30s\" timeout=\"300s\"  meta migration-threshold=1\n",
    "primitive CONF_SYNC_ ocf:kovaris:Confsync op monitor role=\"Master\" interval=\"29s\" timeout=\"300s\" op "
    "monitor role=\"Slave\" interval=\"31s\" timeout=\"300s\"  op start interval=\"0\" timeout=\"300s\" op stop "
    "interval=\"0\" timeout=\"300s\" op promote timeout=\"300s\" op demote timeout=\"300s\" meta "
    "migration-threshold=1\n",
    "primitive INFO_SET_ ocf:kovaris:Infoset op monitor role=\"Master\" interval=\"29s\" timeout=\"300s\" op "
    "monitor role=\"Slave\" interval=\"31s\" timeout=\"300s\"  op start interval=\"0\" timeout=\"30s\" op stop "
    "interval=\"0\" timeout=\"30s\" op promote timeout=\"300s\" op demote timeout=\"300s\" meta "
    "migration-threshold=1\n",
    "primitive DRBD_ ocf:kovaris:drbd params drbd_resource=drbd op monitor role=\"Master\" interval=\"29s\" "
    "timeout=\"300s\" op monitor role=\"Slave\" interval=\"31s\" timeout=\"300s\"  op start interval=\"0\" "
    "timeout=\"300s\" op stop interval=\"0\" timeout=\"300s\" op promote timeout=\"300s\" op demote "
    "timeout=\"300s\" meta migration-threshold=1\n",
    "primitive CHECKPOINT_LAST_ ocf:kovaris:Checkpoint_last op monitor role=\"Master\" interval=\"9s\" "
    "timeout=\"300s\" op monitor role=\"Slave\" interval=\"11s\" timeout=\"300s\"  op start interval=\"0\" "
    "timeout=\"30s\" op stop interval=\"0\" timeout=\"30s\" op promote timeout=\"300s\" op demote "
    "timeout=\"300s\" meta migration-threshold=1\n",
    "primitive PING_SERVER_ ocf:kovaris:ping params dampen=\"2s\" multiplier=\"1\" host_list=\"127.0.0.1\" "
    "name=\"ping_server\" timeout=\"2\" op monitor interval=\"10s\" timeout=\"300s\" meta migration-threshold=1\n",
    "ms CONF_SYNC CONF_SYNC_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true\n",
    "ms CHECKPOINT_LAST CHECKPOINT_LAST_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 "
    "notify=true\n",
    "ms INFO_SET INFO_SET_  meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true\n",
    "ms DRBD DRBD_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true\n",
    "clone PING_SERVER PING_SERVER_ meta notify=true\n",
    "colocation COLOCATION INFINITY: DUMMY_START DRBD:Master FS IP CONF_SYNC:Master SERV INFO_SET:Master "
    "CHECKPOINT_LAST:Master DUMMY_END\n",
    "order ORDER mandatory: DUMMY_START DRBD:promote FS:start IP CONF_SYNC:promote SERV INFO_SET:promote "
    "CHECKPOINT_LAST:promote DUMMY_END\n",
    "commit\n",
    "exit\n",
};
static_assert(sizeof kCommandLines / sizeof kCommandLines[0] == 23);

// The four multi-state sets as promotable clones, in the order of their "ms" lines: the
// same sets and meta attributes, under the names of the shells that have no "ms" command
// (crmsh 5 and later). Older shells read them as well, but the pair keeps its own text
// wherever the shell takes it.
constexpr const char *kPromotableCloneLines[] = {
    "clone CONF_SYNC CONF_SYNC_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 "
    "clone-node-max=1 notify=true\n",
    "clone CHECKPOINT_LAST CHECKPOINT_LAST_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 "
    "clone-node-max=1 notify=true\n",
    "clone INFO_SET INFO_SET_  meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 "
    "clone-node-max=1 notify=true\n",
    "clone DRBD DRBD_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 clone-node-max=1 "
    "notify=true\n",
};
// The first shell version without "ms".
constexpr int kShellWithoutMultiState = 5;

constexpr char kPrimitivePrefix[] = "primitive ";
constexpr char kMultiStatePrefix[] = "ms ";
constexpr char kClonePrefix[] = "clone ";

constexpr bool StartsWith(const char *text, const char *prefix) {
  for (; *prefix != '\0'; ++prefix, ++text)
    if (*text != *prefix) return false;
  return true;
}

// The command file creates exactly the primitives of the chain's table, in its order.
constexpr bool CreatesTheBootstrapPrimitives() {
  std::size_t next = 0;
  for (const char *line : kCommandLines) {
    if (!StartsWith(line, kPrimitivePrefix)) continue;
    if (next == std::size(kCrmBootstrapPrimitives)) return false;
    const char *name = kCrmBootstrapPrimitives[next++];
    const char *rest = line + std::char_traits<char>::length(kPrimitivePrefix);
    if (!StartsWith(rest, name) || rest[std::char_traits<char>::length(name)] != ' ') return false;
  }
  return next == std::size(kCrmBootstrapPrimitives);
}
static_assert(CreatesTheBootstrapPrimitives());

// Each promotable clone line stands for the "ms" line of the same place: the same set of
// the same resource ("NAME NAME_ "), and one for each.
constexpr bool ClonesMatchTheMultiStateSets() {
  std::size_t next = 0;
  for (const char *line : kCommandLines) {
    if (!StartsWith(line, kMultiStatePrefix)) continue;
    if (next == std::size(kPromotableCloneLines)) return false;
    const char *clone = kPromotableCloneLines[next++];
    if (!StartsWith(clone, kClonePrefix)) return false;
    const char *set = line + std::char_traits<char>::length(kMultiStatePrefix);
    const char *cloned = clone + std::char_traits<char>::length(kClonePrefix);
    for (; *set != '\0' && !StartsWith(set, "meta "); ++set, ++cloned)
      if (*set != *cloned) return false;
  }
  return next == std::size(kPromotableCloneLines);
}
static_assert(ClonesMatchTheMultiStateSets());

constexpr CrmArgv kEraseConfiguration = {kPathCrm, "configure", "erase"};
// The erase without the shell's checks: a cluster without fencing devices refuses the plain
// one on Pacemaker 3 (the CIB it would leave fails schema validation), and erases nothing.
constexpr CrmArgv kEraseConfigurationForced = {kPathCrm, "-F", "configure", "erase"};
constexpr CrmArgv kShellVersion = {kPathCrm, "--version"};
constexpr CrmArgv kEraseCib = {kPathCibadmin, "--erase", "--force"};
// Hands the command file at path to the cluster shell.
constexpr CrmArgv ApplyCommandFileCommand(const char *path) { return {kPathCrm, "-f", path}; }

// Puts the named nodes into standby, the other node first.
void StandbyNamedNodes(const char *local, const char *remote) {
  if (remote[0] != '\0') HACrmStandby(NODE_TYPE_REMOTE);
  if (local[0] != '\0') HACrmStandby(NODE_TYPE_LOCAL);
}

// Which form of the multi-state sets the file holds.
enum class MultiStateForm { kMultiState, kPromotableClone };

// The command file's text, and the number of resources it configures (one per primitive
// line).
std::string CommandFileText(MultiStateForm form, int *resources) {
  std::string text;
  *resources = 0;
  std::size_t clones = 0;
  for (const char *line : kCommandLines) {
    if (form == MultiStateForm::kPromotableClone && StartsWith(line, kMultiStatePrefix))
      line = kPromotableCloneLines[clones++];
    text += line;
    if (StartsWith(line, kPrimitivePrefix)) ++(*resources);
  }
  return text;
}

// Erases the resource configuration; forced when the shell refuses the plain erase.
void EraseConfiguration() {
  const int result = CrmRunArgvExec(kEraseConfiguration);
  if (result == 0) return;
  HA_LOG_WARN("crm configure erase refused: %d, erasing forced", result);
  CrmRunArgvExec(kEraseConfigurationForced);
}

// The cluster shell's major version from its "crm X.Y.Z" line, 0 when it tells none.
int ShellMajorVersion() {
  int major = 0;
  FILE *pipe = CrmOpenArgv(kShellVersion);
  if (pipe == nullptr) return 0;
  ReadToolOutput(pipe, kPathCrm, [&](char *line) {
    if (sscanf(line, "crm %d.", &major) != 1) major = 0;
    return false;
  });
  return major;
}

// Writes all of text to fd, syncs it and checks that the file holds exactly that much:
// 0, or the errno value of what failed (ENOSPC for a full /tmp).
int WriteWhole(int fd, const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  return st.st_size == static_cast<off_t>(text.size()) ? 0 : EIO;
}

// Makes the whole command file before anything changes in the cluster: a file made afresh
// at path, ours alone, written, synced, closed and its size read back, so that the shell
// is never handed a file cut short (a full /tmp) after the configuration is erased.
// Whatever another user left at the fixed name (a file they could rewrite between the
// write and the shell reading it, a link, a folder) is moved aside first. Any failure is
// logged as the open failure it amounts to; the file made is removed again. The number of
// resources it configures, or -1.
int MakeCommandFile(const char *path, MultiStateForm form) {
  int resources = 0;
  const std::string text = CommandFileText(form, &resources);
  UniqueFd fd = OpenOrCreateTrusted(AT_FDCWD, path, O_WRONLY, S_IRUSR | S_IWUSR, true);
  const bool made = fd.valid();
  int error = made ? WriteWhole(fd.get(), text) : errno;
  if (made && ::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0) return resources;
  if (!made && error == kNotOurs) HA_LOG_NOT_OURS(path);
  HA_LOG_ERR("Failed to fopen %s: %s", path, strerror(error));
  HA_LOG_ERR("Failed to prepare default conf");
  // Only a file of ours is there to remove: what could not be moved aside stays.
  if (made) unlink(path);
  return -1;
}

int ApplyCommandFile(const char *path) { return CrmRunArgvExec(ApplyCommandFileCommand(path)); }

}  // namespace

int CrmGetResourceCount() {
  if (KOVAHAIsRunning() == 0) return -1;
  std::set<std::string> resources;
  return CrmGetResourceList(&resources);
}

}  // namespace kovaha

using namespace kovaha;

static int HACrmConfResetUnguarded(BOOL full) {
  char local[kHostnameSize] = {0};
  char remote[kHostnameSize] = {0};
  KOVAHAGetConf(HA_CONF_LOCAL_HOST, 0, local, sizeof local);
  KOVAHAGetConf(HA_CONF_REMOTE_HOST, 0, remote, sizeof remote);
  if (full == TRUE) {
    StandbyNamedNodes(local, remote);
    EraseConfiguration();
    CrmRunArgvExec(kEraseCib);
  } else {
    EraseConfiguration();
  }
  bool emptied = false;
  for (int test = 0; test < kEmptyTests && !emptied; ++test) {
    emptied = CrmGetResourceCount() == 0;
    if (!emptied) sleep(kEmptyPauseSeconds);
  }
  if (!emptied) HA_LOG_ERR("CrmGetResourceCount timeout");
  // The erase took the nodes' standby settings with it.
  if (full == TRUE) StandbyNamedNodes(local, remote);
  return 0;
}

int HACrmConfReset(BOOL full) {
  return kovaha::NoThrow(0, [&] { return HACrmConfResetUnguarded(full); });
}

static int HACrmConfInitUnguarded(BOOL full) {
  const SysPath path(kPathCrmConf);
  // Without the file the cluster would be left with no configuration at all: it is made
  // whole before the reset, and a call that cannot make it changes nothing.
  const int expected = MakeCommandFile(path, MultiStateForm::kMultiState);
  if (expected < 0) return -1;
  // The file exists only while this call runs, whatever way it ends.
  ScopeGuard removeFile([&path] { unlink(path); });
  HACrmConfReset(full);
  sleep(kAfterResetSeconds);

  int result = ApplyCommandFile(path);
  bool formChecked = false;
  for (int attemptsLeft = kApplications;;) {
    // The shell's result is only reported: the listed resources decide.
    if (result != 0) HA_LOG_ERR("Failed to init default conf: %d.", result);
    sleep(kBeforeCountSeconds);
    if (CrmGetResourceCount() == expected) return 0;
    if (--attemptsLeft == 0) {
      HA_LOG_ERR("Failed to init default conf after retry");
      return -1;
    }
    // A shell that refused the file may be one without "ms", which then commits nothing:
    // asked once, and the retries hand it the promotable clones.
    if (result != 0 && !formChecked) {
      formChecked = true;
      const int major = ShellMajorVersion();
      if (major >= kShellWithoutMultiState) {
        HA_LOG_WARN("crm %d has no ms command: multi-state sets as promotable clones", major);
        if (MakeCommandFile(path, MultiStateForm::kPromotableClone) < 0) return -1;
      }
    }
    HA_LOG_ERR("Retry to init default conf");
    result = ApplyCommandFile(path);
  }
}

int HACrmConfInit(BOOL full) {
  return kovaha::NoThrow(-1, [&] { return HACrmConfInitUnguarded(full); });
}
