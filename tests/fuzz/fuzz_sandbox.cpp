// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fuzz/fuzz_sandbox.h"

#include <errno.h>
#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "kovacore.h"

namespace kovaha::fuzz {
namespace {

std::string g_output;
int g_exitCode = 0;

void MakeParents(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) abort();
  }
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

void RemoveSandbox() { nftw(getenv(kSandboxRootVariable), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

void MakeSandbox() {
  // In memory where there is a tmpfs: every input rewrites files, and a disk file system
  // flushes a truncated file on close.
  char shm[] = "/dev/shm/kovaha-fuzz-XXXXXX";
  char tmp[] = "/tmp/kovaha-fuzz-XXXXXX";
  const char *root = mkdtemp(shm);
  if (root == nullptr) root = mkdtemp(tmp);
  if (root == nullptr) abort();
  setenv(kSandboxRootVariable, root, 1);
  atexit(RemoveSandbox);  // a run that ends in a crash leaves it behind, as the crash found it
  // The lock folder and the library's state folders, as the appliance has them.
  for (const char *dir : {"/tmp/ha/x", "/var/lib/ha/x", "/var/run/ha/x", "/usr/kova/kovaha/etc/x"})
    MakeParents(std::string(root) + dir);
}

void WriteFixed(const char *fixed, const std::string &content) {
  SysPath path(fixed);
  MakeParents(path.c_str());
  FILE *f = fopen(path, "we");
  if (f == nullptr) abort();
  if (!content.empty() && fwrite(content.data(), 1, content.size(), f) != content.size()) abort();
  if (fclose(f) != 0) abort();
}

void RemoveFixed(const char *fixed) { unlink(SysPath(fixed)); }

void BeNodeAOfPair() {
  WriteFixed(kPathHaRunning, "");
  WriteFixed(kPathHostnameOriginalTmp, "nodeA");
  WriteFixed(kPathHaConf, "host0=\"nodeA\"\nhost1=\"nodeB\"\n");
}

void SetToolOutput(const uint8_t *data, size_t size, int exitCode) {
  g_output.assign(reinterpret_cast<const char *>(data), size);
  g_exitCode = exitCode;
}

}  // namespace kovaha::fuzz

extern "C" {

FILE *KVLIBPopen(const char *, const char *, ...) {
  // An empty output still reads as a stream that ends at once.
  const std::string &out = kovaha::fuzz::g_output;
  return out.empty() ? fopen("/dev/null", "re") : fmemopen(const_cast<char *>(out.data()), out.size(), "r");
}

int KVLIBPclose(FILE *stream) {
  if (stream == nullptr) return -1;
  fclose(stream);
  return (kovaha::fuzz::g_exitCode & 0xff) << 8;  // the raw wait status of a normal end
}

int KVLIBProcAliveByPidFile(const char *) { return 1; }

// The library's log lines go nowhere: with no syslog socket, LOG_CONS would write each one
// to the console, which is slower than anything the parsers do.
void openlog(const char *, int, int) {}
void closelog(void) {}
void syslog(int, const char *, ...) {}
void vsyslog(int, const char *, va_list) {}
void __syslog_chk(int, int, const char *, ...) {}
void __vsyslog_chk(int, int, const char *, va_list) {}

}  // extern "C"
