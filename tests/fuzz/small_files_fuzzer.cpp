// SPDX-License-Identifier: LGPL-2.1-or-later
// The small files the library reads a value from, whatever they hold: a pid file, the
// host-identity file, the binding status file. Each answer stays in its range and every
// text stays terminated within its buffer.
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"

namespace {

constexpr char kPidFile[] = "/var/run/ha/fuzz.pid";

// The platform's own pid-file reader: the sandbox puts one in its place that says every
// daemon runs.
int RealProcAliveByPidFile(const char *path) {
  using Reader = int (*)(const char *);
  static const Reader real = reinterpret_cast<Reader>(dlsym(RTLD_NEXT, "KVLIBProcAliveByPidFile"));
  if (real == nullptr) __builtin_trap();
  return real(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);

  kovaha::fuzz::WriteFixed(kPidFile, text);
  const int alive = RealProcAliveByPidFile(kovaha::SysPath(kPidFile));
  if (alive != 0 && alive != 1) __builtin_trap();

  kovaha::fuzz::WriteFixed(kovaha::kPathHostnameOriginalTmp, text);
  char name[64];
  memset(name, 'x', sizeof name);
  const int found = GetLocalHostname(name);
  if (found < -1 || found > 1 || memchr(name, '\0', sizeof name) == nullptr) __builtin_trap();

  kovaha::fuzz::WriteFixed(kovaha::kPathHaStatus, text);
  _tag_BindingProgress binding;
  _tag_UnbindingProgress unbinding;
  const int got = BindingProgressGet(&binding) + UnbindingProgressGet(&unbinding);
  if (got < -2 || got > 0) __builtin_trap();
  const int binds = HAIsBinding();
  if (binds != 0 && binds != 1) __builtin_trap();
  return 0;
}
