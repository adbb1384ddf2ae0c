// SPDX-License-Identifier: LGPL-2.1-or-later
// The testing build's sandbox root, checked before anything runs: the library would abort
// on a missing one (a testing build must never touch the machine's own files) and quietly
// find nothing under one that names no folder.
#ifndef KOVAHACTL_RUN_SANDBOX_ROOT_H
#define KOVAHACTL_RUN_SANDBOX_ROOT_H

#include <string>

namespace kovahactl {

// "" when this build needs no sandbox root (the production build) or the one in the
// environment is an absolute path of an existing folder; else what is wrong with it,
// naming the variable and the folder.
std::string SandboxRootProblem();

}  // namespace kovahactl

#endif
