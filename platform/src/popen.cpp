// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a program with its standard output as a stream. Each stream remembers its
// child, so KVLIBPclose waits for exactly that program, not for any child of the caller.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

#include "base/no_throw.h"
#include "base/scope_guard.h"
#include "base/unique_fd.h"
#include "base/unique_file.h"
#include "kovacore.h"
#include "spawn.h"

using kovaha::NoThrow;
using kovaha::UniqueFd;

namespace {

std::mutex g_streamsMutex;
std::vector<std::pair<FILE *, pid_t>> g_streams;

// A close-on-exec copy of fd numbered above standard error, so a caller with a closed
// standard descriptor cannot get its pipe end mistaken for one. Takes fd over.
UniqueFd AboveStdio(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  return UniqueFd(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

FILE *OpenPipe(const char *path, const char *const argv[]) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  UniqueFd readEnd = AboveStdio(UniqueFd(ends[0]));
  UniqueFd writeEnd = AboveStdio(UniqueFd(ends[1]));
  if (!readEnd.valid() || !writeEnd.valid()) return nullptr;

  pid_t pid = kovacore::SpawnChild(path, argv, writeEnd.get());
  if (pid < 0) return nullptr;
  writeEnd.reset();
  kovaha::ScopeGuard reap([&] {
    readEnd.reset();  // a child still writing gets EPIPE and ends
    int saved = errno;
    kovacore::WaitChild(pid);
    errno = saved;
  });
  kovaha::UniqueFile stream = kovaha::Fdopen(std::move(readEnd), "r");
  if (!stream) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_streamsMutex);
    g_streams.emplace_back(stream.get(), pid);
  }
  reap.dismiss();
  return stream.release();
}

}  // namespace

extern "C" {

KVLIB_EXPORT FILE *KVLIBPopen(const char *path, const char *mode, ...) {
  // Only reading is offered: callers take the program's output.
  if (path == nullptr || mode == nullptr || mode[0] != 'r' || (mode[1] != '\0' && strcmp(mode + 1, "e") != 0)) {
    errno = EINVAL;
    return nullptr;
  }
  va_list ap;
  va_start(ap, mode);
  FILE *stream = NoThrow<FILE *>(nullptr, [&] {
    std::vector<const char *> argv = kovacore::ArgvFromVarargs(path, va_arg(ap, const char *), ap);
    return OpenPipe(path, argv.data());
  });
  va_end(ap);
  return stream;
}

KVLIB_EXPORT int KVLIBPclose(FILE *stream) {
  pid_t pid = -1;
  {
    std::lock_guard<std::mutex> lock(g_streamsMutex);
    for (auto it = g_streams.begin(); it != g_streams.end(); ++it) {
      if (it->first == stream) {
        pid = it->second;
        g_streams.erase(it);
        break;
      }
    }
  }
  if (pid < 0) {
    errno = ECHILD;  // not a stream of KVLIBPopen
    return -1;
  }
  fclose(stream);
  return kovacore::WaitChild(pid);
}

}  // extern "C"
