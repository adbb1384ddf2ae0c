// SPDX-License-Identifier: LGPL-2.1-or-later
// The cluster's node list ("crm_node --list": id, name and state per line).
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>

#include "crm/crm_internal.h"
#include "fuzz/fuzz_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::BeNodeAOfPair();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kovaha::fuzz::SetToolOutput(data, size, 0);
  std::set<std::string> nodes;
  const int n = kovaha::CrmGetNodeList(&nodes);
  if (n != -1 && static_cast<size_t>(n) != nodes.size()) __builtin_trap();
  for (const std::string &node : nodes) {
    if (node.empty()) __builtin_trap();
  }
  return 0;
}
