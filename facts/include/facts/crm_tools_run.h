// SPDX-License-Identifier: LGPL-2.1-or-later
// The cluster tools that each resource-manager call runs, one table: kovahactl checks before
// a call that every tool it runs is installed (to say which one is missing rather than
// report a failed call), and a test holds the table to the tools the calls are seen to run.
// Header-only, so that kovahactl uses the table without the library's internals.
#ifndef KOVAHA_FACTS_CRM_TOOLS_RUN_H
#define KOVAHA_FACTS_CRM_TOOLS_RUN_H

#include <initializer_list>
#include <string_view>

#include "base/fixed_paths.h"

namespace kovaha {

// The cluster tools, as a set.
enum CrmTool : unsigned {
  kCrmToolMon = 1u << 0,
  kCrmToolCibadmin = 1u << 1,
  kCrmToolResource = 1u << 2,
  kCrmToolShell = 1u << 3,
  kCrmToolNode = 1u << 4,
};

struct CrmToolPath {
  CrmTool tool;
  const char *path;
};

// In the order a message names missing ones.
inline constexpr CrmToolPath kCrmToolPaths[] = {
    {kCrmToolMon, kPathCrmMon}, {kCrmToolCibadmin, kPathCibadmin}, {kCrmToolResource, kPathCrmResource},
    {kCrmToolShell, kPathCrm},  {kCrmToolNode, kPathCrmNode},
};

struct CrmCallTools {
  const char *call;  // the exported function's name
  unsigned tools;    // CrmTool
};

// What each call runs on any of its paths, the calls its own calls make included.
inline constexpr CrmCallTools kCrmCallTools[] = {
    {"HANodeStatusGet", kCrmToolMon},
    {"HACrmIsResourceRunningAt", kCrmToolResource},
    {"HACrmIsResourceConfigured", kCrmToolResource},
    {"HACrmHasConstraintOnNode", kCrmToolMon | kCrmToolCibadmin},
    {"HACrmHasAnyConstraintOnNode", kCrmToolCibadmin},
    {"HACrmSetConstraintOnNode", kCrmToolCibadmin},
    {"HACrmIsIPUnmanaged", kCrmToolCibadmin},
    {"HACrmManageIP", kCrmToolCibadmin | kCrmToolResource},
    {"HACrmUnmanageIP", kCrmToolCibadmin | kCrmToolResource},
    {"HACrmRestartIP", kCrmToolCibadmin | kCrmToolResource},
    {"HACrmStandby", kCrmToolCibadmin | kCrmToolResource | kCrmToolShell},
    {"HACrmOnline", kCrmToolMon | kCrmToolShell},
    {"HACrmCleanState", kCrmToolCibadmin | kCrmToolResource | kCrmToolShell},
    {"HAWaitCrmDone", kCrmToolMon | kCrmToolResource | kCrmToolShell},
    {"HACrmConfReset", kCrmToolCibadmin | kCrmToolResource | kCrmToolShell},
    {"HACrmConfInit", kCrmToolCibadmin | kCrmToolResource | kCrmToolShell},
    {"HACrmRemoveRemote", kCrmToolMon | kCrmToolCibadmin | kCrmToolShell | kCrmToolNode},
    {"HACrmIsNodeExist", kCrmToolCibadmin},
};

// The tools the named calls run, together. Meant for constants: a name the table lacks
// then stops the compile.
constexpr unsigned CrmToolsRunBy(std::initializer_list<std::string_view> calls) {
  unsigned tools = 0;
  for (std::string_view call : calls) {
    const CrmCallTools *found = nullptr;
    for (const CrmCallTools &row : kCrmCallTools)
      if (call == row.call) found = &row;
    if (found == nullptr) throw "a call the table of cluster tools does not name";
    tools |= found->tools;
  }
  return tools;
}

}  // namespace kovaha

#endif
