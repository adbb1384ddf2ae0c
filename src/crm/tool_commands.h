// SPDX-License-Identifier: LGPL-2.1-or-later
// How the library runs a cluster tool, and the commands that more than one operation runs.
//
// A command is a vector of words that ends at its first null slot; slot 0 is the tool's
// path as shipped (the tool sees it as its argv[0]; the runners run SysPath of it). Every
// command stands, named for what it does, in the file of the operation that runs it; only
// the ones several operations run stand here. Peer messaging includes this header without
// the rest of resource-manager control.
#ifndef KOVAHA_CRM_TOOL_COMMANDS_H
#define KOVAHA_CRM_TOOL_COMMANDS_H

#include <array>
#include <cstddef>
#include <cstdio>

#include "base/fixed_paths.h"
#include "crm/crm_visibility.h"

namespace kovaha {

// Room for the longest command (eight words) and its terminating null.
inline constexpr std::size_t kCrmArgvSize = 10;
using CrmArgv = std::array<const char *, kCrmArgvSize>;

// The platform's runners. Each runs the command, waits for it and answers 0 when the tool
// exited with status 0, another value otherwise (below 0 when it could not be run). Which
// one an operation uses is part of its contract with the appliance's platform library.
//
// KVLIBExecv, with the vector as the tool's argv.
KOVAHA_CRM_INTERNAL int CrmRunArgv(const CrmArgv &argv);
// KVLIBExec, which takes at most four words after slot 0.
KOVAHA_CRM_INTERNAL int CrmRunArgvExec(const CrmArgv &argv);
// KVLIBExecl, with the option word the platform is given for crm's node commands.
KOVAHA_CRM_INTERNAL int CrmRunArgvExecl(const CrmArgv &argv);
// KVLIBPopen: the tool's standard output to read and hand to KVLIBPclose, or NULL.
KOVAHA_CRM_INTERNAL FILE *CrmOpenArgv(const CrmArgv &argv);

// Hands text to the message receiver on the node named host.
constexpr CrmArgv SendPeerMessageCommand(const char *host, const char *text) {
  return {kPathCrmNode, "--node", host, "--mesg", text};
}

// Clears, forced, what the resource manager holds about the node named host.
constexpr CrmArgv ClearNodeStateCommand(const char *host) { return {kPathCrm, "-F", "node", "clearstate", host}; }

}  // namespace kovaha

#endif
