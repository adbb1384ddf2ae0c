// SPDX-License-Identifier: LGPL-2.1-or-later
// The resource tool's answers: "--locate" (where a resource runs) and "--list-raw" (the
// configured resources), each with the exit status the first input byte picks.
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>

#include "crm/crm_internal.h"
#include "fuzz/fuzz_sandbox.h"

namespace {

// Success, "nothing to report" (the appliance's tools, current Pacemaker), a failure.
constexpr int kExitCodes[] = {0, 234, 105, 1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::BeNodeAOfPair();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int exitCode = kExitCodes[data[0] % 4];
  kovaha::fuzz::SetToolOutput(data + 1, size - 1, exitCode);
  std::set<std::string> names;
  const int located = kovaha::CrmGetResourceLocations("IP", &names);
  if (located != -1 && static_cast<size_t>(located) != names.size()) __builtin_trap();
  for (const std::string &name : names) {
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) __builtin_trap();
  }
  HACrmIsResourceRunningAt("nodeA", "IP");
  const int listed = kovaha::CrmGetResourceList(&names);
  if (listed != -1 && static_cast<size_t>(listed) != names.size()) __builtin_trap();
  HACrmIsResourceConfigured("IP");
  return 0;
}
