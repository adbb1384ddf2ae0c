// SPDX-License-Identifier: LGPL-2.1-or-later
// Starting and reaping child programs.
//
// Children are started with posix_spawn, never through a shell: glibc starts them with
// CLONE_VFORK, so the cost does not grow with the caller's memory the way fork's page
// table copy does (the callers include large web-API processes). A child gets /dev/null
// as standard input, /dev/null or the given descriptor as standard output, inherits
// standard error and the environment, and starts with an empty signal mask and every
// signal at its default action. Every descriptor of this library is close-on-exec, so
// no other descriptor reaches it from here.
#ifndef KOVACORE_SPAWN_H
#define KOVACORE_SPAWN_H

#include <stdarg.h>
#include <sys/types.h>

#include <vector>

namespace kovacore {

// Starts path with argv (NULL-ended); stdoutFd < 0 means /dev/null. The pid, or -1 with errno.
pid_t SpawnChild(const char *path, const char *const argv[], int stdoutFd);

// Waits for pid, retrying on EINTR; its raw wait status, or -1 with errno.
int WaitChild(pid_t pid);

// The run result of a raw wait status: exit status, 128 + signal number, or -1.
int RunResult(int status);

// path, then the arguments of ap up to the first NULL (first given separately), then NULL.
std::vector<const char *> ArgvFromVarargs(const char *path, const char *first, va_list ap);

}  // namespace kovacore

#endif
