// SPDX-License-Identifier: LGPL-2.1-or-later
// Asking cibadmin whether an XPath expression selects anything in the CIB: the tool exits
// with status 0 exactly on a match.
//
// The words before "--xpath" mean the same to cibadmin in all three forms, but each
// operation keeps the form and the platform runner it has always been run with: the
// appliance's platform library and tools see these exact vectors.
#ifndef KOVAHA_CRM_CIB_QUERY_H
#define KOVAHA_CRM_CIB_QUERY_H

#include "crm/crm_visibility.h"
#include "crm/tool_commands.h"

namespace kovaha {

enum class CibQueryForm : int {
  kShortLocal,  // "-Ql": the predicates that confirm a change
  kAny,         // "--query": whether one constraint is on a node
  kLocal,       // "--query" "--local": any constraint on a node, failed operations
};

constexpr CrmArgv CibQueryCommand(CibQueryForm form, const char *xpath) {
  switch (form) {
    case CibQueryForm::kShortLocal: return {kPathCibadmin, "-Ql", "--xpath", xpath};
    case CibQueryForm::kAny: return {kPathCibadmin, "--query", "--xpath", xpath};
    case CibQueryForm::kLocal: break;
  }
  return {kPathCibadmin, "--query", "--local", "--xpath", xpath};
}

// One of the platform's runners of tool_commands.h.
using CrmRunner = int (*)(const CrmArgv &argv);

// 1 when xpath selects something in the CIB, else 0 (a tool that cannot run or fails too).
KOVAHA_CRM_INTERNAL int CrmCibSelects(CibQueryForm form, CrmRunner run, const char *xpath);

}  // namespace kovaha

#endif
