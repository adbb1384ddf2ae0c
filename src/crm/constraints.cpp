// SPDX-License-Identifier: LGPL-2.1-or-later
// Location constraints that bar the resource chain from a node, one per kind, set, tested
// and lifted through cibadmin, and their ids from the table of kinds (fixed for most kinds,
// built from the host name for the kind set per host); the clean-up of what crm and the
// resource tool leave in the CIB. Changes run under the resource-manager operation lock.
#include <errno.h>
#include <stdio.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/type_keys.h"
#include "crm/crm_internal.h"
#include "facts/crm_constraint_kinds.h"
#include "frame/halog.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr char kConstraintXml[] =
    "<configuration ><constraints ><rsc_location id=\"%s\" node=\"%s\" rsc=\"DUMMY_START\" "
    "score=\"-INFINITY\"/></constraints></configuration>";
constexpr char kXpathConstraintOnNode[] = "//rsc_location[@id=\"%s\" and @node=\"%s\"]";
// Every kind's id (the per-host one as %s), written out once: the expression is part of the
// contract, byte for byte.
constexpr char kXpathAnyConstraintOnNode[] =
    "//rsc_location[(@id=\"RULE_SYNC_DONE\" or @id=\"RULE_SPACE_SYNC\" or @id=\"RULE_SERV_FAIL\" or "
    "@id=\"RULE_MEMSIZE\" or @id=\"RULE_PING_SERVER\" or @id=\"RULE_VER_MISMATCH\" or @id=\"%s\") and "
    "(@node=\"%s\")]";

// Adds an XML fragment to the CIB.
constexpr CrmArgv CreateInCibCommand(const char *xml) { return {kPathCibadmin, "--create", "-X", xml}; }
// Deletes what an XPath expression selects from the CIB.
constexpr CrmArgv DeleteFromCibCommand(const char *xpath) { return {kPathCibadmin, "--delete", "--xpath", xpath}; }

// What crm leaves on the chain after a standby or a move.
constexpr CrmArgv kDeleteStandbyConstraint = {kPathCrm, "configure", "delete", "cli-standby-DUMMY_START"};
constexpr CrmArgv kDeletePreferConstraint = {kPathCrm, "configure", "delete", "cli-prefer-DUMMY_START"};
// The same deletes past the cluster shell, whose commits fail on a CIB that a newer shell
// no longer reads (one carried over from an older release, with multi-state sets).
constexpr CrmArgv kDeleteStandbyConstraintInCib = DeleteFromCibCommand("//rsc_location[@id='cli-standby-DUMMY_START']");
constexpr CrmArgv kDeletePreferConstraintInCib = DeleteFromCibCommand("//rsc_location[@id='cli-prefer-DUMMY_START']");
// What the resource tool leaves on the multi-state sets.
constexpr CrmArgv DeleteMetaCommand(const char *resource, const char *attribute) {
  return {kPathCrmResource, "--resource", resource, "--delete-parameter", attribute, "--meta"};
}
constexpr CrmArgv kDeleteInfoSetTargetRole = DeleteMetaCommand(kCrmResInfoSet, "target-role");
constexpr CrmArgv kDeleteConfSyncTargetRole = DeleteMetaCommand(kCrmResConfSync, "target-role");
constexpr CrmArgv kDeleteCheckpointLastTargetRole = DeleteMetaCommand(kCrmResCheckpointLast, "target-role");
constexpr CrmArgv kDeleteDrbdTargetRole = DeleteMetaCommand(kCrmResDrbd, "target-role");
constexpr CrmArgv kDeleteDrbdIsManaged = DeleteMetaCommand(kCrmResDrbd, "is-managed");

// What HACrmCleanState removes, in order: each command is rerun until its predicate shows
// the attribute or constraint gone.
struct CleanStep {
  const char *name;
  const CrmArgv &argv;
  CrmCheck check;
  int expected;
  const CrmArgv *refused = nullptr;  // what runs instead once argv is refused, if anything
};
const CleanStep kCleanSteps[] = {
    {"cli-standby-DUMMY_START", kDeleteStandbyConstraint, CrmHasLocation, 0, &kDeleteStandbyConstraintInCib},
    {"cli-prefer-DUMMY_START", kDeletePreferConstraint, CrmHasLocation, 0, &kDeletePreferConstraintInCib},
    {kCrmResInfoSet, kDeleteInfoSetTargetRole, CrmHasTargetRole, 0},
    {kCrmResConfSync, kDeleteConfSyncTargetRole, CrmHasTargetRole, 0},
    {kCrmResCheckpointLast, kDeleteCheckpointLastTargetRole, CrmHasTargetRole, 0},
    {kCrmResDrbd, kDeleteDrbdTargetRole, CrmHasTargetRole, 0},
    {kCrmResDrbd, kDeleteDrbdIsManaged, CrmIsResourceManaged, 1},
};

}  // namespace

int CrmConstraintIdGet(char *id, CRM_CONSTRAINT_TYPE type, const char *host) {
  const CrmConstraintKind *kind = CrmConstraintKindOf(type);
  if (kind == nullptr) return 0;
  if (!kind->perHost) return HASnprintf(id, kCrmTextSize, "%s", kind->id) < 0 ? 0 : 1;
  if (host == nullptr) return 0;
  // The id goes into constraint XML and XPath expressions.
  if (!CrmIsSafeHostName(host)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  char scratch[kCrmTextSize] = {0};
  if (HASnprintf(scratch, sizeof scratch, "%s%s", kind->id, host) < 0) return 0;
  return HASnprintf(id, kCrmTextSize, "%s", scratch) < 0 ? 0 : 1;
}
}  // namespace kovaha

using namespace kovaha;

static int HACrmSetConstraintOnNodeUnguarded(BOOL add, _tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type) {
  char id[kCrmTextSize] = {0};
  char text[kCrmTextSize] = {0};
  char host[kHostnameSize] = {0};
  // Only 1 adds; every other value removes, in both steps alike.
  const bool adding = add == TRUE;
  // Removal selects by id alone, and only the SB id is built from the host name.
  if ((adding || type == CRM_CONSTRAINT_SB) && CrmGetSafeNodeHostName(node, host, sizeof host) != 1) {
    HA_LOG_ERR("Failed to get host name of node type %d", node);
    return -1;
  }
  if (CrmConstraintIdGet(id, type, host) == 0) return -1;

  // An id and a host name of at most 63 bytes each always fit; a cut text is never run.
  if (adding ? HASnprintf(text, sizeof text, kConstraintXml, id, host) < 0
             : HASnprintf(text, sizeof text, kCrmXpathLocationById, id) < 0)
    return -1;

  CrmOperationLock lock;
  if (!lock.held()) HA_LOG_ERR("Failed to lock for setting constraint");
  if (adding) {
    CrmExecAndWait(id, CrmHasLocation, 1, CreateInCibCommand(text));
    HA_LOG_INFO("Add constraint %s on node %s", id, host);
  } else {
    CrmExecAndWait(id, CrmHasLocation, 0, DeleteFromCibCommand(text));
    HA_LOG_INFO("Remove constraint %s", id);
  }
  return 0;
}

int HACrmSetConstraintOnNode(BOOL add, _tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type) {
  return kovaha::NoThrow(-1, [&] { return HACrmSetConstraintOnNodeUnguarded(add, node, type); });
}

static int HACrmHasConstraintOnNodeUnguarded(_tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type) {
  // Without a second node there is nothing to bar on it.
  if (node == NODE_TYPE_REMOTE && HAStatusGet() == HA_STATUS_SINGLE_NODE) return 0;
  char host[kHostnameSize] = {0};
  if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) {
    HA_LOG_ERR("Failed to get host name of node type %d", node);
    return 0;
  }
  char id[kCrmTextSize] = {0};
  char xpath[kCrmTextSize] = {0};
  if (CrmConstraintIdGet(id, type, host) == 0) return 0;
  if (HASnprintf(xpath, sizeof xpath, kXpathConstraintOnNode, id, host) < 0) return 0;
  return CrmCibSelects(CibQueryForm::kAny, CrmRunArgv, xpath);
}

int HACrmHasConstraintOnNode(_tag_NODE_TYPE_ node, CRM_CONSTRAINT_TYPE type) {
  return kovaha::NoThrow(0, [&] { return HACrmHasConstraintOnNodeUnguarded(node, type); });
}

static int HACrmHasAnyConstraintOnNodeUnguarded(_tag_NODE_TYPE_ node) {
  char host[kHostnameSize] = {0};
  if (CrmGetSafeNodeHostName(node, host, sizeof host) != 1) return 0;
  char sbId[kCrmTextSize] = {0};
  if (CrmConstraintIdGet(sbId, CRM_CONSTRAINT_SB, host) == 0) {
    HA_LOG_ERR("Failed to prepare args");
    return 0;
  }
  char xpath[kCrmTextSize] = {0};
  if (HASnprintf(xpath, sizeof xpath, kXpathAnyConstraintOnNode, sbId, host) < 0) {
    HA_LOG_ERR("Failed to prepare command");
    return 0;
  }
  return CrmCibSelects(CibQueryForm::kLocal, CrmRunArgvExec, xpath);
}

int HACrmHasAnyConstraintOnNode(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(0, [&] { return HACrmHasAnyConstraintOnNodeUnguarded(node); });
}

// Both answer 0 whatever their steps achieved, and so when one of them could not be made too.
int HACrmRemoveConstraint(_tag_NODE_TYPE_ node) {
  return kovaha::NoThrow(0, [&] {
    HA_LOG_NOTICE("crm remove constraint: %d", node);
    for (const CrmConstraintKind &kind : kCrmConstraintKinds) HACrmSetConstraintOnNode(FALSE, node, kind.type);
    return 0;
  });
}

int HACrmCleanState(void) {
  return kovaha::NoThrow(0, [] {
    CrmOperationLock lock;
    if (!lock.held()) HA_LOG_ERR("Failed to lock for clean state");
    // Every step runs whatever the one before it achieved; a timeout shows only in the log.
    for (const CleanStep &step : kCleanSteps)
      CrmExecAndWait(step.name, step.check, step.expected, step.argv, step.refused);
    return 0;
  });
}
