// SPDX-License-Identifier: LGPL-2.1-or-later
// Address files of the pair ("ip.local", "ip.remote"): the first input line is the address
// asked about, the rest the file's content.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovaha_state.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::WriteFixed(kovaha::kPathHaRunning, "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const size_t newline = text.find('\n');
  const std::string address = text.substr(0, newline);
  const std::string content = newline == std::string::npos ? "" : text.substr(newline + 1);
  kovaha::fuzz::WriteFixed(kovaha::kPathIpLocal, content);
  kovaha::fuzz::WriteFixed(kovaha::kPathIpRemote, content);
  const int conflict = KOVAHAIsHAIPConflict(address.c_str());
  if (conflict != 0 && conflict != 1) __builtin_trap();
  return 0;
}
