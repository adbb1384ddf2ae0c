// SPDX-License-Identifier: LGPL-2.1-or-later
// Starting and reaping child programs.
//
// Children get the base's clean start (base/clean_spawn.h): posix_spawn, /dev/null as
// standard input, an empty signal mask and every signal at its default action. Here they
// also get /dev/null or the given descriptor as standard output and the caller's
// environment.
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
