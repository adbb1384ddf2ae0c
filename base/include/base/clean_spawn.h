// SPDX-License-Identifier: LGPL-2.1-or-later
// Starting a child program with the clean set-up every program the library and the platform
// run gets.
//
// posix_spawn, never a shell and never fork: glibc starts the child with CLONE_VFORK, so
// the cost does not grow with the caller's memory the way fork's page-table copy does (the
// callers include large web-API processes). The child starts with an empty signal mask and
// every signal at its default action, whatever the caller blocked or ignored, and reads
// /dev/null as standard input, so it can neither stall on the caller's terminal nor eat
// the caller's input. Standard error is the caller's. Every descriptor of ours is
// close-on-exec, so nothing else reaches the child from here.
#ifndef KOVAHA_BASE_CLEAN_SPAWN_H
#define KOVAHA_BASE_CLEAN_SPAWN_H

#include <sys/types.h>

namespace kovaha {

// Where the child's standard output goes: a descriptor of the caller (duplicated onto 1),
// or one of these.
inline constexpr int kChildStdoutNull = -1;       // /dev/null
inline constexpr int kChildStdoutInherited = -2;  // the caller's own standard output

// Starts path with argv (NULL-ended) and envp (NULL-ended) as its environment. The pid,
// or -1 with errno set to posix_spawn's error.
pid_t SpawnCleanChild(const char *path, const char *const argv[], const char *const envp[], int stdoutFd);

}  // namespace kovaha

#endif
