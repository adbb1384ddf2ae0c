// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fuzz/fuzz_sandbox.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "kit/ha_node.h"
#include "kit/test_root.h"
#include "kovacore.h"

namespace kovaha::fuzz {
namespace {

std::string g_output;
int g_exitCode = 0;
std::string g_root;

void RemoveSandbox() { kit::RemoveTree(g_root); }

}  // namespace

void MakeSandbox() {
  // In memory where there is a tmpfs: every input rewrites files, and a disk file system
  // flushes a truncated file on close.
  g_root = kit::MakeTestRoot("/dev/shm", "kovaha-fuzz-");
  if (g_root.empty()) g_root = kit::MakeTestRoot("/tmp", "kovaha-fuzz-");
  if (g_root.empty()) abort();
  setenv(kSandboxRootVariable, g_root.c_str(), 1);
  atexit(RemoveSandbox);  // a run that ends in a crash leaves it behind, as the crash found it
  // The lock folder and the library's state folders, as the appliance has them.
  for (const char *dir : {"/tmp/ha", "/var/lib/ha", "/var/run/ha", "/usr/kova/kovaha/etc"}) {
    if (!kit::MakeDirs(g_root + dir)) abort();
  }
}

void WriteFixed(const char *fixed, const std::string &content) {
  if (!kit::WriteFixed(g_root, fixed, content)) abort();
}

void RemoveFixed(const char *fixed) { unlink((g_root + fixed).c_str()); }

void BeNodeAOfPair() {
  if (!kit::EnableHa(g_root) || !kit::SetOwnHostname(g_root, "nodeA") ||
      !kit::WriteHaConf(g_root, kit::NodeAAndNodeB()))
    abort();
}

void SetToolOutput(const uint8_t *data, size_t size, int exitCode) {
  g_output.assign(reinterpret_cast<const char *>(data), size);
  g_exitCode = exitCode;
}

}  // namespace kovaha::fuzz

extern "C" {

FILE *KVLIBPopen(const char *, const char *, ...) {
  // The library waits on the tool's descriptor for each block, as on a real pipe, so the
  // output is handed over through one (an in-memory stream has none); an empty output
  // still reads as a stream that ends at once.
  const std::string &out = kovaha::fuzz::g_output;
  const int fd = memfd_create("tool-output", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return nullptr;
  }
  FILE *stream = fdopen(fd, "re");
  if (stream == nullptr) close(fd);
  return stream;
}

int KVLIBPclose(FILE *stream) {
  if (stream == nullptr) return -1;
  fclose(stream);
  return (kovaha::fuzz::g_exitCode & 0xff) << 8;  // the raw wait status of a normal end
}

int KVLIBProcAliveByPidFile(const char *) { return 1; }

}  // extern "C"
