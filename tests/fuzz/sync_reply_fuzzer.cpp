// SPDX-License-Identifier: LGPL-2.1-or-later
// The sync daemon's replies, through whole conversations on the real pipes: the input is
// what the daemon writes to the data pipe after the command byte (its first byte chooses
// the events or the status report). A thread of this process plays the daemon.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovaha_sync.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::string g_reply;        // what the daemon writes for the next command
bool g_clientDone = false;  // the conversation is over: stop waiting for a reader
int g_commands = 0;         // command bytes read by the daemon
int g_answered = 0;         // replies it has finished with

void Nap() {
  const struct timespec ts = {0, 50 * 1000};
  nanosleep(&ts, nullptr);
}

// Opens the data pipe for writing once the client has opened it for reading; -1 when the
// client ended the conversation without doing so.
int OpenDataPipeForWriting() {
  for (;;) {
    int fd = open(kovaha::SysPath(kovaha::kPathLsyncdFifoData), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);  // the client reads at its own pace: write blocking
      return fd;
    }
    if (errno != ENXIO) abort();
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_clientDone) return -1;
    }
    Nap();
  }
}

[[noreturn]] void Daemon(int commandFd) {
  for (;;) {
    unsigned char cmd;
    if (read(commandFd, &cmd, 1) != 1) abort();
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      ++g_commands;
      reply = g_reply;
    }
    int fd = OpenDataPipeForWriting();
    if (fd >= 0) {
      for (size_t done = 0; done < reply.size();) {
        ssize_t n = write(fd, reply.data() + done, reply.size() - done);
        if (n <= 0) break;  // the client stopped reading (EPIPE)
        done += static_cast<size_t>(n);
      }
      close(fd);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_answered;
    g_changed.notify_all();
  }
}

void MakeFifo(const char *fixed) {
  kovaha::SysPath path(fixed);
  unlink(path);
  if (mkfifo(path, 0600) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  signal(SIGPIPE, SIG_IGN);
  kovaha::fuzz::MakeSandbox();
  MakeFifo(kovaha::kPathLsyncdFifoCmd);
  MakeFifo(kovaha::kPathLsyncdFifoData);
  // Read and write: the command pipe always has a reader and never reads as ended.
  int commandFd = open(kovaha::SysPath(kovaha::kPathLsyncdFifoCmd), O_RDWR | O_CLOEXEC);
  if (commandFd < 0) abort();
  std::thread(Daemon, commandFd).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reply.assign(reinterpret_cast<const char *>(data) + 1, size - 1);
    g_clientDone = false;
  }
  if (data[0] & 1) {
    LsyncdStatus status;
    HASystemSyncGetStatus(status);
    for (const auto &item : status.states) {
      if (item.first == "error desc") __builtin_trap();
    }
  } else {
    std::vector<LsyncdEvent> events;
    HASystemSyncGetComm(events, SYNC_CMD_EVENTS);
  }
  // The next conversation must not meet the rest of this reply.
  std::unique_lock<std::mutex> lock(g_mutex);
  g_clientDone = true;
  g_changed.wait(lock, [] { return g_answered == g_commands; });
  return 0;
}
