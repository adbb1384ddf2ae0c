// SPDX-License-Identifier: LGPL-2.1-or-later
// The cluster monitor's report ("crm_mon -1 -S") and its fold into node and pair status.
#include <stddef.h>
#include <stdint.h>

#include "fuzz/fuzz_sandbox.h"
#include "kovaha_state.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::BeNodeAOfPair();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kovaha::fuzz::SetToolOutput(data, size, 0);
  for (_tag_NODE_TYPE_ node : {NODE_TYPE_LOCAL, NODE_TYPE_REMOTE}) {
    const int status = HANodeStatusGet(node);
    if (status < NODE_STATUS_UNKNOWN || status > NODE_STATUS_ERROR) __builtin_trap();
    HANodeStatusStr(static_cast<_tag_NODE_STATUS_>(status));
  }
  const int pair = HAStatusGet();
  if (pair < HA_STATUS_NORMAL || pair > HA_STATUS_SINGLE_NODE) __builtin_trap();
  return 0;
}
