// SPDX-License-Identifier: LGPL-2.1-or-later
// Taking the other node out of the cluster when the pair is unbound: the unbind message,
// the waits for the peer to go offline and to leave the membership, and the deletion of its
// records until it stays gone.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "crm/crm_internal.h"
#include "facts/state_status_names.h"
#include "frame/halog.h"
#include "frame/sz_owners.h"
#include "frame/tool_output.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr int kDrbdIpSize = 20;
constexpr int kListCapacity = 1024;

// The peer's cluster node id, told by its replication-link address: the two addresses of
// the link with their bytes read as a little-endian 32-bit number.
constexpr char kHost0DrbdIp[] = "169.254.1.1";
constexpr char kNodeIdOfHost0[] = "16907945";  // 169.254.1.1
constexpr char kNodeIdOfHost1[] = "33685161";  // 169.254.1.2

// The waits for offline and lost: tests one second apart, a progress line every 30 tests.
constexpr int kWaitTests = 302;
constexpr int kWaitNoticeEvery = 30;
constexpr unsigned int kWaitPauseSeconds = 1;

// Deletion passes, and the pause between passes and before the confirming listing.
constexpr int kDeletionPasses = 12;
constexpr unsigned int kDeletionPauseSeconds = 30;

constexpr char kMemberLost[] = "lost";

// The cluster members, one "<id> <name> <state>" line each.
constexpr CrmArgv kListNodes = {kPathCrmNode, "--list"};

// The deletion of a peer's records, each command run with the peer's host name or node id.
constexpr CrmArgv FenceNodeCommand(const char *host) { return {kPathCrm, "-F", "node", "fence", host}; }
constexpr CrmArgv DeleteNodeCommand(const char *host) { return {kPathCrm, "node", "delete", host}; }
constexpr CrmArgv RemoveNodeIdCommand(const char *nodeId) { return {kPathCrmNode, "-R", nodeId, "--force"}; }
// Deletes a node's entry from the CIB's nodes or status section, given as XML.
constexpr CrmArgv DeleteNodeEntryCommand(const char *section, const char *xml) {
  return {kPathCibadmin, "--delete", "--obj_type", section, "--crm_xml", xml};
}
constexpr char kNodeEntryXml[] = "<node uname=\"%s\"/>";
constexpr char kNodeStateEntryXml[] = "<node_state uname=\"%s\"/>";
// Deletes a member's key from Corosync's object database.
constexpr CrmArgv DeleteMemberKeyCommand(const char *key) { return {kPathCorosyncObjctl, "-d", key}; }
constexpr char kMemberKey[] = "runtime.totem.pg.mrp.srp.members.%s";

bool PeerIsOnline() { return kovaha::NodeStatusIsUp(HANodeStatusGet(NODE_TYPE_REMOTE)); }

void WaitPeerOffline(const char *host) {
  for (int test = 0;; ++test) {
    if (test % kWaitNoticeEvery == 0)
      HA_LOG_NOTICE("waiting remote offline:%s:%d....", host, HANodeStatusGet(NODE_TYPE_REMOTE));
    if (!PeerIsOnline()) return;
    if (test == kWaitTests - 1) {
      HA_LOG_ERR("Timed out on waiting remote offline: %s", host);
      return;
    }
    sleep(kWaitPauseSeconds);
  }
}

void WaitPeerLost(const char *host) {
  for (int test = 0;; ++test) {
    if (test % kWaitNoticeEvery == 0) HA_LOG_NOTICE("waiting remote lost:%s...", host);
    std::set<std::string> members;
    if (CrmGetNodeList(&members) == -1) {
      HA_LOG_ERR("Failed to get all locations");
      return;
    }
    if (members.count(host) == 0) return;
    if (test == kWaitTests - 1) {
      HA_LOG_ERR("Timed out on waiting remote lost: %s", host);
      return;
    }
    sleep(kWaitPauseSeconds);
  }
}

// The text of format filled with host, in arg.
const char *FormatWithHost(char (&arg)[kCrmTextSize], const char *format, const char *host) {
  snprintf(arg, sizeof arg, format, host);
  return arg;
}

// Every record of the peer in the resource manager and the membership; the tools' results
// do not matter, the membership listing afterwards decides.
void DeletePeerRecords(const char *host, const char *nodeId) {
  char arg[kCrmTextSize] = {0};
  CrmRunArgv(FenceNodeCommand(host));
  CrmRunArgv(ClearNodeStateCommand(host));
  CrmRunArgv(DeleteNodeCommand(host));
  CrmRunArgv(RemoveNodeIdCommand(nodeId));
  CrmRunArgv(DeleteNodeEntryCommand("nodes", FormatWithHost(arg, kNodeEntryXml, host)));
  CrmRunArgv(DeleteNodeEntryCommand("status", FormatWithHost(arg, kNodeStateEntryXml, host)));
  CrmRunArgv(DeleteMemberKeyCommand(FormatWithHost(arg, kMemberKey, host)));
}

// Deletion passes until the peer is absent from the membership and still absent after a
// pause.
void DeletePeer(const char *host, const char *nodeId) {
  for (int pass = 1;; ++pass) {
    DeletePeerRecords(host, nodeId);
    std::set<std::string> members;
    if (CrmGetNodeList(&members) == -1) {
      HA_LOG_ERR("Failed to get all locations");
    } else if (members.count(host) == 0) {
      // A member may show up again once the membership has settled.
      sleep(kDeletionPauseSeconds);
      if (CrmGetNodeList(&members) == -1) HA_LOG_ERR("Failed to get all locations");
      if (members.count(host) == 0) return;
    }
    if (pass == kDeletionPasses) {
      HA_LOG_ERR("Timed out on waiting remote info deleted: %s", host);
      return;
    }
    sleep(kDeletionPauseSeconds);
  }
}

// Everything up to lifting the constraints: -1 when the peer cannot be named or told.
int RemovePeer(const char *arg) {
  char host[kHostnameSize] = {0};
  if (KOVAHAGetConf(HA_CONF_REMOTE_HOST, 0, host, sizeof host) < 0) {
    HA_LOG_ERR("Failed to get remote hostname");
    return -1;
  }
  if (host[0] == '\0') {
    HA_LOG_WARN("No remote already");
    return -1;
  }
  // The name becomes the deletion commands' arguments and part of their XML.
  if (!CrmIsSafeHostName(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    HA_LOG_ERR("Failed to get remote hostname");
    return -1;
  }
  if (arg == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  char message[kCrmTextSize] = {0};
  if (HASnprintf(message, sizeof message, "UNBIND  %s", arg) < 0) {
    HA_LOG_ERR("Failed to prepare ais msg [%s]", arg);
    return -1;
  }
  char drbdIp[kDrbdIpSize] = {0};
  if (KOVAHAGetConf(HA_CONF_REMOTE_DRBD_IP, 0, drbdIp, sizeof drbdIp) < 0) {
    HA_LOG_ERR("Failed to get remote hostname");
    return -1;
  }
  const char *nodeId = strcmp(drbdIp, kHost0DrbdIp) == 0 ? kNodeIdOfHost0 : kNodeIdOfHost1;

  CrmRunArgv(SendPeerMessageCommand(host, message));

  WaitPeerOffline(host);
  WaitPeerLost(host);
  DeletePeer(host, nodeId);
  return 0;
}

}  // namespace

int CrmGetNodeList(std::set<std::string> *nodes) {
  if (nodes == nullptr) return -1;
  SzList fields(kListCapacity);
  if (!fields) return -1;
  FILE *pipe = CrmOpenArgv(kListNodes);
  if (pipe == nullptr) return -1;
  std::set<std::string> members;
  // "<id> <name> <state>" per node; a node that left is listed as "lost".
  ToolOutcome outcome = ReadToolOutput(pipe, kPathCrmNode, [&](char *line) {
    KVLIBStrTrimSpace(line, 0);
    if (line[0] == '\0') return true;
    KVLIBSzListRemoveAll(fields.get());
    if (KVLIBStrSep(line, " ", fields.addr()) != 3) return true;
    const char *name = KVLIBSzListGet(fields.get(), 1);
    const char *state = KVLIBSzListGet(fields.get(), 2);
    if (name != nullptr && state != nullptr && strcmp(state, kMemberLost) != 0) members.insert(name);
    return true;
  });
  if (!outcome.complete || outcome.status != 0) return -1;
  nodes->swap(members);
  return static_cast<int>(nodes->size());
}

}  // namespace kovaha

using namespace kovaha;

static int HACrmRemoveRemoteUnguarded(const char *arg) {
  HA_LOG_WARN("HAUnbindRemote");
  const int result = RemovePeer(arg);
  // Whatever happened above, nothing may keep barring a node of the next pair.
  HACrmRemoveConstraint(NODE_TYPE_REMOTE);
  return result;
}

int HACrmRemoveRemote(const char *arg) {
  return kovaha::NoThrow(-1, [&] { return HACrmRemoveRemoteUnguarded(arg); });
}
