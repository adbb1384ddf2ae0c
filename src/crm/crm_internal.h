// Internal helpers of resource-manager control: running the cluster tools, the CIB
// predicates that confirm a change, constraint ids, the service-IP agent and the resource
// readers, the check of outside text bound for XPath and XML. None of it is exported by the
// shipped library; the testing build exports it so that tests can drive each helper alone.
#ifndef KOVAHA_CRM_CRM_INTERNAL_H
#define KOVAHA_CRM_CRM_INTERNAL_H

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

#include "crm/crm_templates.h"
#include "kovaha_crm.h"
#include "kovaha_frame.h"

#ifdef KOVAHA_TESTING_BUILD
#define KOVAHA_CRM_INTERNAL __attribute__((visibility("default")))
#else
#define KOVAHA_CRM_INTERNAL
#endif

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

// Runs a tool vector (SysPath of slot 0, with the vector as its argv) and waits for it:
// 0 when it exited with status 0, another value otherwise (below 0 when it did not run).
KOVAHA_CRM_INTERNAL int CrmRunArgv(const CrmArgv &argv);

// Runs argv, then asks check(name); repeats up to five runs, three seconds apart, until
// the answer equals expected: 1 when it did, 0 (after "check %s timeout") when it never did.
KOVAHA_CRM_INTERNAL int CrmExecAndWait(const char *name, CrmCheck check, int expected, const CrmArgv &argv);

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
// The configured resources, instance suffixes cut off: their number, 0, or -1 as above.
KOVAHA_CRM_INTERNAL int CrmGetResourceList(std::set<std::string> *resources);

// True when text is not NULL and holds none of " ' < > & and no control character, so that
// outside text (a resource name, constraint id or host name) put into an XPath expression
// or XML fragment can neither end an attribute value or string literal nor start markup.
KOVAHA_CRM_INTERNAL bool CrmIsXmlSafe(const char *text);

// The node's configured host name into host (size bytes) for use in XPath and XML: 1 when
// it is not empty and CrmIsXmlSafe; 0 otherwise (an unsafe name is logged with the EINVAL text).
KOVAHA_CRM_INTERNAL int CrmGetSafeNodeHostName(_tag_NODE_TYPE_ node, char *host, int size);

// The number of configured resources (CrmGetResourceList), or -1 while HA is not enabled.
KOVAHA_CRM_INTERNAL int CrmGetResourceCount();

// The cluster members that are not lost, by name: their number, or -1; *nodes is replaced
// unless -1.
KOVAHA_CRM_INTERNAL int CrmGetNodeList(std::set<std::string> *nodes);

}  // namespace kovaha

#endif
