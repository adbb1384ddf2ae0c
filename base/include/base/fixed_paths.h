// SPDX-License-Identifier: LGPL-2.1-or-later
// Every fixed path of the library and of the platform stand-in, in one table.
//
// Production builds use the paths exactly as written here. The testing build
// (KOVAHA_TESTING_BUILD) puts each of them under the sandbox root named by the
// environment variable KOVAHA_SANDBOX_ROOT, read afresh at every use so that each
// test case can have a root of its own. Paths under /proc/self and /proc/<pid> are
// kernel views of the calling process and are never listed here.
//
// Use: KVLIBFileExist(SysPath(kPathHaRunning)).
#ifndef KOVAHA_BASE_FIXED_PATHS_H
#define KOVAHA_BASE_FIXED_PATHS_H

#include <cstddef>

namespace kovaha {

// HA configuration and its cache.
inline constexpr char kPathHaConf[] = "/usr/kova/kovaha/etc/ha.conf";
inline constexpr char kPathHaConfCache[] = "/tmp/.ha.conf";
inline constexpr char kPathHaConfDefaults[] = "/usr/kova/kovaha/etc.defaults/ha.conf";

// HA-enabled markers and the appliance settings files.
inline constexpr char kPathHaRunning[] = "/tmp/.ha.running";
inline constexpr char kPathHaNotRunning[] = "/tmp/.ha.not.running";
inline constexpr char kPathInfoDefaults[] = "/etc.defaults/kovainfo.conf";
inline constexpr char kPathInfo[] = "/etc/kovainfo.conf";

// This node's own host name.
inline constexpr char kPathHostnameOriginalTmp[] = "/tmp/.ha.hostname.original";
inline constexpr char kPathHostnameOriginalVar[] = "/var/lib/ha/ha.hostname.original";

// Operation locks.
inline constexpr char kPathLockDir[] = "/tmp/ha/";
inline constexpr char kPathLockSpace[] = "/tmp/ha/.ha.space.lock";
inline constexpr char kPathLockInfoset[] = "/tmp/ha/.ha.infoset.lock";
inline constexpr char kPathLockUpgrade[] = "/tmp/ha/.ha.upgrade.lock";
inline constexpr char kPathLockLogSend[] = "/tmp/ha/.ha.kovalog.send.lock";
inline constexpr char kPathLockSpaceCheckTask[] = "/tmp/ha/.ha.space.check.task.lock";
inline constexpr char kPathLockLoadOverview[] = "/tmp/ha/.ha.load_overview.lock";
inline constexpr char kPathLockLoadSpace[] = "/tmp/ha/.ha.load_space.lock";
inline constexpr char kPathLockCrmOperation[] = "/tmp/ha/.ha.crm_operation.lock";
inline constexpr char kPathLockDiskInfo[] = "/tmp/ha/.ha.disk_info.lock";
inline constexpr char kPathLockHbOperation[] = "/tmp/ha/.ha.hb_operation.lock";

// The group whose members share the operation locks with root: the build setting
// KOVAHA_LOCK_GROUP (default "kovaha").
extern const char kOperationLockGroup[];

// Process utilities.
inline constexpr char kPathSchedTask[] = "/tmp/kovaschedtask";

// Service run state.
inline constexpr char kPathRoleActive[] = "/tmp/ha_role_active";
inline constexpr char kPathUpgrading[] = "/var/lib/ha/ha.upg";
inline constexpr char kPathSafemode[] = "/var/lib/ha/ha.safemode.info";
inline constexpr char kPathCorosyncPid[] = "/usr/kova/kovaha/var/run/corosync.pid";
inline constexpr char kPathPacemakerPid[] = "/usr/kova/kovaha/var/run/pacemaker.pid";
inline constexpr char kPathServiceScript[] = "/usr/kova/kovaha/etc.defaults/rc.ha";

// Binding progress.
inline constexpr char kPathHaStatus[] = "/tmp/.ha.status";
inline constexpr char kPathPassiveIsBinding[] = "/tmp/.ha_passive_is_binding";

// Network information.
inline constexpr char kPathIpLocal[] = "/var/lib/ha//ip.local";
inline constexpr char kPathIpRemote[] = "/var/lib/ha//ip.remote";

// Device identity (appliance files published by its kernel, sandboxed too).
inline constexpr char kPathKernelSerial[] = "/proc/sys/kernel/kova_serial";
inline constexpr char kPathKernelCustomSerial[] = "/proc/sys/kernel/kova_custom_serial";

// Cluster stack tools.
inline constexpr char kPathCrmMon[] = "/usr/bin/crm_mon";
inline constexpr char kPathCibadmin[] = "/usr/bin/cibadmin";
inline constexpr char kPathCrmResource[] = "/usr/bin/crm_resource";
inline constexpr char kPathCrm[] = "/usr/bin/crm";
inline constexpr char kPathCrmNode[] = "/usr/bin/crm_node";
inline constexpr char kPathCorosyncObjctl[] = "/usr/bin/corosync-objctl";
inline constexpr char kPathIpAgent[] = "/usr/kova/kovaha/lib/ocf/resource.d/kovaris/IPaddr2";
inline constexpr char kPathCp[] = "/bin/cp";

// Resource-manager control.
inline constexpr char kPathStandbyFailedPrefix[] = "/var/lib/ha/ha_standby_failed";
inline constexpr char kPathCrmConf[] = "/tmp/crm_conf.xml";

// Peer messaging.
inline constexpr char kPathLogRequest[] = "/tmp/ha/ha_kovalog_req";
inline constexpr char kPathLogResponse[] = "/tmp/ha/ha_kovalog_resp";
inline constexpr char kPathExpandingSpace[] = "/tmp/ha/ha_is_expanding_space";
inline constexpr char kPathFakeDrbdPrimary[] = "/tmp/ha/ha_fake_drbd_primary";
inline constexpr char kPathFakeDrbdSecondary[] = "/tmp/ha/ha_fake_drbd_secondary";

// Config-sync daemon.
inline constexpr char kPathLsyncdPid[] = "/var/run/ha/lsyncd.pid";
inline constexpr char kPathLsyncdClientLock[] = "/tmp/ha.lsyncd.lock";
inline constexpr char kPathLsyncdFifoCmd[] = "/tmp/ha.lsyncd.fifoCmd";
inline constexpr char kPathLsyncdFifoData[] = "/tmp/ha.lsyncd.fifoData";
inline constexpr char kPathRsyncPassword[] = "/usr/kova/kovaha/etc/confsync/rsync.pw";
inline constexpr char kPathRsyncSecrets[] = "/usr/kova/kovaha/etc/confsync/rsyncd.secrets";

// Main-library bridge.
inline constexpr char kPathMainLibrary[] = "/lib/libkovaha.so";

// Platform stand-in: the lock file behind the system's host-name lock.
inline constexpr char kPathPlatformHostnameLock[] = "/tmp/.kovacore.hostname.lock";
// Platform stand-in: the folder of the locks that serialise rewrites of one file, root's
// (0700, nobody else can open what is in it), and the start of the name of the folder each
// other user has for its own (followed by the user id).
inline constexpr char kPathPlatformRewriteLocks[] = "/var/run/kovacore/";
inline constexpr char kPathPlatformUserRewriteLocks[] = "/tmp/.kovacore.locks.";

// The folders that other local users can write, directly or by planting the folder
// itself: everything at the paths above that lie under them is opened by the rule of
// base/trusted_file.h ("/tmp/" covers "/tmp/ha/", which the library checks and then uses
// through its descriptor).
inline constexpr const char *kSharedFolders[] = {"/tmp/"};

// Name of the environment variable that holds the sandbox root (testing build only).
inline constexpr char kSandboxRootVariable[] = "KOVAHA_SANDBOX_ROOT";

// A fixed path as this build sees it; lives for the full expression that creates it.
class SysPath {
 public:
  explicit SysPath(const char *fixed);
  const char *c_str() const { return buf_; }
  operator const char *() const { return buf_; }  // NOLINT: call sites read like the plain path

 private:
  char buf_[4096];
};

}  // namespace kovaha

#endif
