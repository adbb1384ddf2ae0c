// SPDX-License-Identifier: LGPL-2.1-or-later
// The one query of the CIB, and the predicates that confirm a change through it: whether a
// resource is managed, carries a target role, or a location constraint exists; and the raise
// of the CIB's admin epoch by one.
#include "crm/cib_query.h"

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "crm/crm_internal.h"
#include "frame/halog.h"

static constexpr char kLogUnit[] = "libcrm";

namespace kovaha {
namespace {

constexpr char kXpathNotManaged[] =
    "//nvpair[@id=\"%s-meta_attributes-is-managed\" and @name=\"is-managed\" and @value=\"false\"]";
constexpr CrmArgv kIncreaseAdminEpoch = {kPathCibadmin, "--modify", "--xml-text",
                                         "<cib admin_epoch=\"admin_epoch++\"/>"};
constexpr char kXpathTargetRole[] = "//nvpair[@id=\"%s-meta_attributes-target-role\" and @name=\"target-role\"]";

// Asks whether format filled with name selects something: 1 or 0, and 0 when name could
// change the expression (refused and logged) or the expression does not fit.
int CibSelectsNamed(const char *format, const char *name) {
  if (!CrmIsXmlSafe(name)) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return 0;
  }
  char xpath[kCrmTextSize] = {0};
  if (HASnprintf(xpath, sizeof xpath, format, name) < 0) return 0;
  return CrmCibSelects(CibQueryForm::kShortLocal, CrmRunArgv, xpath);
}

}  // namespace

int CrmCibSelects(CibQueryForm form, CrmRunner run, const char *xpath) {
  return run(CibQueryCommand(form, xpath)) == 0 ? 1 : 0;
}

// A name that is refused or a query that fails reads as managed, as a missing attribute does.
int CrmIsResourceManaged(const char *resource) { return 1 - CibSelectsNamed(kXpathNotManaged, resource); }

int CrmHasTargetRole(const char *resource) { return CibSelectsNamed(kXpathTargetRole, resource); }

int CrmHasLocation(const char *id) { return CibSelectsNamed(kCrmXpathLocationById, id); }

}  // namespace kovaha

// The tool's result, or -1 as for a tool that could not be run.
int HACrmIncreaseAdminEpoch(void) {
  return kovaha::NoThrow(-1, [] { return kovaha::CrmRunArgv(kovaha::kIncreaseAdminEpoch); });
}
