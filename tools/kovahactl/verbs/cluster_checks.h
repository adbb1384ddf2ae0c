// SPDX-License-Identifier: LGPL-2.1-or-later
// What a verb needs of the cluster before it asks it a question or changes it. A question
// the cluster cannot be asked is not answered "no": the verb fails with the reason, as
// Pacemaker's tools do (not connected, not installed).
#ifndef KOVAHACTL_VERBS_CLUSTER_CHECKS_H
#define KOVAHACTL_VERBS_CLUSTER_CHECKS_H

#include "run/invocation.h"

namespace kovahactl {

// kExitOk when the tools named (kovaha::CrmTool) are installed; else kExitFailure
// (not_installed) after naming the missing ones.
int CheckToolsInstalled(const Invocation &inv, unsigned tools);

// kExitOk when HA is enabled, the tools named (kovaha::CrmTool, those of the calls the verb
// makes: kovaha::CrmToolsRunBy) and the monitor are installed, Corosync and Pacemaker run on
// this node and the cluster monitor lists this node online (so the CIB answers); else
// kExitFailure after saying the first of these that does not hold.
int CheckClusterReachable(const Invocation &inv, unsigned tools);

// kExitOk when the folder of the library's bootstrap command file takes a file far larger
// than that one (written and synced, then removed); else kExitFailure, saying why. The
// library makes its file whole before it resets the cluster and refuses otherwise, but a
// verb that resets first on its own must know before its reset that the load can follow.
int CheckCommandFileRoom(const Invocation &inv);

}  // namespace kovahactl

#endif
