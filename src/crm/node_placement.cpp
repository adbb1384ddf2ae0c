// SPDX-License-Identifier: LGPL-2.1-or-later
// Node standby and online through crm, the wait for the resource chain to start on this
// node, and two CIB questions about a node: failed operations and membership.
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

// Standby: tests of whether the node is empty, one second apart (about ten minutes).
constexpr int kStandbyTests = 602;
constexpr unsigned int kStandbyPauseSeconds = 1;

// Online: the status is confirmed after this pause; at most this many retries.
constexpr unsigned int kOnlinePauseSeconds = 10;
constexpr int kOnlineLastRetry = 4;
constexpr int kOnlineRepeatRetry = 3;  // the retry that runs the online command twice

// Start-up wait: first for the chain's end anywhere, then for the replicated sets here.
constexpr int kChainEndTests = 162;
constexpr int kReplicatedTests = 12;
constexpr unsigned int kStartPauseSeconds = 30;

// A node is picked by its name. Stacks where a node's id was its name matched it by @id;
// with Corosync 2 and later the id is the numeric node id and only @uname holds the name,
// so @uname is what finds the node on every stack.
constexpr char kXpathFailedOps[] = "//node_state[@uname=\"%s\"]//nvpair[contains(@id,\"fail-count\")]";
constexpr char kXpathNode[] = "//node[@uname=\"%s\"]";

// Puts the node named host into standby; brings it back online.
constexpr CrmArgv StandbyNodeCommand(const char *host) { return {kPathCrm, "node", "standby", host}; }
constexpr CrmArgv OnlineNodeCommand(const char *host) { return {kPathCrm, "node", "online", host}; }

// True when none of the standby resources runs on host; stops at the first that does.
bool NodeIsEmpty(const char *host) {
  for (const char *resource : kCrmStandbyResources)
    if (HACrmIsResourceRunningAt(host, resource) != 0) return false;
  return true;
}

// True when all four replicated sets run on host; stops at the first that does not.
bool ReplicatedSetsRunAt(const char *host) {
  for (const char *resource : kCrmReplicatedSets)
    if (HACrmIsResourceRunningAt(host, resource) == 0) return false;
  return true;
}

// Leaves the marker that tells the package's programs a standby of host timed out.
void TouchStandbyFailedMarker(const char *host) {
  // The host name becomes part of a file name.
  if (!CrmIsSafeHostFileName(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return;
  }
  char marker[kCrmTextSize] = {0};
  snprintf(marker, sizeof marker, "%s-%s", kPathStandbyFailedPrefix, host);
  KVLIBFileTouch(SysPath(marker));
}

// Fills format with host into xpath; false after the ERROR line when it does not fit.
bool FormatNodeXpath(char (&xpath)[kCrmTextSize], const char *format, const char *host) {
  if (HASnprintf(xpath, sizeof xpath, format, host) >= 0) return true;
  HA_LOG_ERR("Failed to prepare XPath for query");
  return false;
}

// 1 when the local CIB holds what xpath selects, else 0 (a failing tool too).
int QueryLocalCib(const char *xpath) { return CrmCibSelects(CibQueryForm::kLocal, CrmRunArgv, xpath); }

}  // namespace
}  // namespace kovaha

using namespace kovaha;

static int HACrmStandbyUnguarded(_tag_NODE_TYPE_ node) {
  char host[kHostnameSize] = {0};
  if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) return 0;
  HA_LOG_DEBUG("%s %d", "HACrmStandby", node);
  CrmRunArgvExec(StandbyNodeCommand(host));
  for (int test = 1; test <= kStandbyTests; ++test) {
    if (NodeIsEmpty(host)) {
      // Whichever node was emptied, a failed operation here means the chain cannot be
      // relied on to start on this node.
      if (HACrmHasFailedOp(NODE_TYPE_LOCAL) == 1) {
        HA_LOG_ERR("Local has failed CRM operation");
        return 0;
      }
      return 1;
    }
    if (test == kStandbyTests) break;
    // The standby is asked for again: the resource manager may have dropped the request.
    CrmRunArgvExec(StandbyNodeCommand(host));
    sleep(kStandbyPauseSeconds);
  }
  TouchStandbyFailedMarker(host);
  HA_LOG_ERR("crm standby timeout (host: %s)", host);
  CrmRunArgvExec(ClearNodeStateCommand(host));
  return 0;
}

int HACrmStandby(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(0, [&] { return HACrmStandbyUnguarded(node); });
}

static int HACrmOnlineUnguarded(_tag_NODE_TYPE_ node) {
  char host[kHostnameSize] = {0};
  if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) return 1;
  if (HANodeStatusGet(node) <= NODE_STATUS_ONLINE) {
    HA_LOG_DEBUG("Remote node is online");
    return 1;
  }
  CrmRunArgvExecl(ClearNodeStateCommand(host));
  CrmRunArgvExecl(OnlineNodeCommand(host));
  for (int retry = 0;; ++retry) {
    const _tag_NODE_STATUS_ status = HANodeStatusGet(node);
    if (status == NODE_STATUS_ONLINE) {
      // Online counts only when it is still so after the pause.
      sleep(kOnlinePauseSeconds);
      if (HANodeStatusGet(node) == NODE_STATUS_ONLINE) return 1;
      HA_LOG_NOTICE("node online retry: %d", retry);
      if (retry == kOnlineRepeatRetry) CrmRunArgvExecl(OnlineNodeCommand(host));
    } else if (status <= NODE_STATUS_NONE) {
      return 1;
    }
    if (retry == kOnlineLastRetry) {
      HA_LOG_ERR("node online timeout: %d", HANodeStatusGet(node));
      return 1;
    }
    sleep(kOnlinePauseSeconds);
    CrmRunArgvExecl(OnlineNodeCommand(host));
  }
}

// Callers take 1 for done in every case, a timeout included: one that could not be tried
// answers the same.
int HACrmOnline(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(1, [&] { return HACrmOnlineUnguarded(node); });
}

static int HAWaitCrmDoneUnguarded(void) {
  char host[kHostnameSize] = {0};
  if (KOVAHAGetConf(HA_CONF_LOCAL_HOST, 0, host, sizeof host) < 0) {
    HA_LOG_ERR("Failed to get local hostname");
    return 0;
  }
  bool chainEnded = false;
  for (int test = 0; test < kChainEndTests && !chainEnded; ++test) {
    if (test > 0) sleep(kStartPauseSeconds);
    chainEnded = HACrmIsResourceRunningAt(nullptr, kCrmResDummyEnd) != 0;
  }
  if (!chainEnded) HA_LOG_ERR("Timed out on checking %s", kCrmResDummyEnd);
  if (HACrmIsResourceRunningAt(host, kCrmResDummyEnd) != 0) return 1;
  // The chain ends elsewhere: this node is done when it holds the replicated sets' other
  // instances.
  for (int test = 0; test < kReplicatedTests; ++test) {
    if (test > 0) sleep(kStartPauseSeconds);
    if (ReplicatedSetsRunAt(host)) return 1;
  }
  HA_LOG_ERR("Timed out on checking all end, try to online again");
  HACrmOnline(NODE_TYPE_LOCAL);
  return 0;
}

int HAWaitCrmDone(void) {
  return kovaha::NoThrow(0, [] { return HAWaitCrmDoneUnguarded(); });
}

int HACrmHasFailedOp(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(0, [&] {
    char host[kHostnameSize] = {0};
    char xpath[kCrmTextSize] = {0};
    if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) return 0;
    if (!FormatNodeXpath(xpath, kXpathFailedOps, host)) return 0;
    HA_LOG_INFO("Query failed operations with XPath: %s", xpath);
    return QueryLocalCib(xpath);
  });
}

int HACrmIsNodeExist(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(0, [&] {
    char host[kHostnameSize] = {0};
    char xpath[kCrmTextSize] = {0};
    if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) return 0;
    HA_LOG_DEBUG("%s: %d", "HACrmIsNodeExist", node);
    if (!FormatNodeXpath(xpath, kXpathNode, host)) return 0;
    HA_LOG_INFO("Query node existence with XPath: %s", xpath);
    return QueryLocalCib(xpath);
  });
}
