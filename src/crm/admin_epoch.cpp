// SPDX-License-Identifier: LGPL-2.1-or-later
// Raising the CIB's admin epoch by one.
#include "base/fixed_paths.h"
#include "crm/crm_internal.h"

namespace kovaha {
namespace {

constexpr CrmArgv kIncreaseAdminEpoch = {kPathCibadmin, "--modify", "--xml-text",
                                         "<cib admin_epoch=\"admin_epoch++\"/>"};

}  // namespace
}  // namespace kovaha

int HACrmIncreaseAdminEpoch(void) { return kovaha::CrmRunArgv(kovaha::kIncreaseAdminEpoch); }
