// SPDX-License-Identifier: LGPL-2.1-or-later
// Internal helpers of resource-manager control: confirming a change by polling the CIB,
// constraint ids, the service-IP agent and the resource readers (the CIB query itself is in
// crm/cib_query.h). None of it is exported by
// the shipped library; the testing build exports it so that tests can drive each helper alone.
#ifndef KOVAHA_CRM_CRM_INTERNAL_H
#define KOVAHA_CRM_CRM_INTERNAL_H

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

#include "crm/cib_query.h"
#include "crm/crm_visibility.h"
#include "crm/safe_names.h"
#include "crm/tool_commands.h"
#include "facts/crm_resource_chain.h"
#include "kovaha_crm.h"
#include "kovaha_frame.h"

namespace kovaha {

// Size of the buffers for XPath expressions, XML fragments and constraint ids.
inline constexpr std::size_t kCrmTextSize = 1024;

// XPath of the location constraint with an id.
inline constexpr char kCrmXpathLocationById[] = "//rsc_location[@id='%s']";

// Takes the resource-manager operation lock for the caller's scope, waiting up to ten
// seconds. When it cannot be had the caller logs that and does its work anyway: a stuck
// holder must not keep the node from being steered.
class CrmOperationLock {
 public:
  CrmOperationLock() { HAFileLock(&lock_, HA_LOCK_CRM_OPERATION, kRetries); }
  ~CrmOperationLock() { HAFileUnlock(&lock_); }
  CrmOperationLock(const CrmOperationLock &) = delete;
  CrmOperationLock &operator=(const CrmOperationLock &) = delete;
  bool held() const { return lock_ != nullptr; }

 private:
  static constexpr unsigned int kRetries = 10;
  FILE *lock_ = nullptr;
};

// A CIB predicate: takes a resource name or constraint id, answers 1 or 0.
using CrmCheck = int (*)(const char *name);

// Runs argv, then asks check(name); repeats up to five runs, three seconds apart, until
// the answer equals expected: 1 when it did, 0 (after "check %s timeout") when it never did.
// With refused set, a run of argv that fails without the answer makes the later runs those
// of *refused (after a warning): the same change by another tool.
KOVAHA_CRM_INTERNAL int CrmExecAndWait(const char *name, CrmCheck check, int expected, const CrmArgv &argv,
                                       const CrmArgv *refused = nullptr);

// 1 unless the resource carries is-managed=false in the CIB (a failed query reads as managed).
KOVAHA_CRM_INTERNAL int CrmIsResourceManaged(const char *resource);
// 1 when the resource carries a target-role meta attribute, else 0.
KOVAHA_CRM_INTERNAL int CrmHasTargetRole(const char *resource);
// 1 when a location constraint with that id exists, else 0.
KOVAHA_CRM_INTERNAL int CrmHasLocation(const char *id);

// The constraint id of a kind into id (kCrmTextSize bytes); host is read only for
// CRM_CONSTRAINT_SB. 1, or 0 with id untouched (unknown kind, no usable host, too long).
KOVAHA_CRM_INTERNAL int CrmConstraintIdGet(char *id, CRM_CONSTRAINT_TYPE type, const char *host);

// Runs the service-IP agent with "stop" or "start" and an environment of only OCF_ROOT,
// past the resource manager: 1 when it exited with status 0, else 0.
KOVAHA_CRM_INTERNAL int CrmRunIPAgent(BOOL stop);

// Sets the is-managed meta attribute of "IP" and waits until the CIB shows it, under the
// resource-manager operation lock; 0 (a timeout shows only in the log).
KOVAHA_CRM_INTERNAL int CrmSetIPManaged(BOOL managed);

// The nodes where a resource runs (instance lines count once): their number, 0 when the
// tool reports none (exit status 234), or -1; *locations is replaced unless -1.
KOVAHA_CRM_INTERNAL int CrmGetResourceLocations(const char *resource, std::set<std::string> *locations);
// HACrmIsResourceRunningAt for a resource named by the library, asked within a call that
// found the cluster daemons running: the same answer and log lines, without reading their
// state again.
KOVAHA_CRM_INTERNAL int CrmResourceRunsAt(const char *host, const char *resource);
// The configured resources, instance suffixes cut off: their number, 0, or -1 as above.
KOVAHA_CRM_INTERNAL int CrmGetResourceList(std::set<std::string> *resources);

// The number of configured resources (CrmGetResourceList), or -1 while HA is not enabled.
KOVAHA_CRM_INTERNAL int CrmGetResourceCount();

// The cluster members that are not lost, by name: their number, or -1; *nodes is replaced
// unless -1.
KOVAHA_CRM_INTERNAL int CrmGetNodeList(std::set<std::string> *nodes);

}  // namespace kovaha

#endif
