// SPDX-License-Identifier: LGPL-2.1-or-later
// A C++ program on the installed library: the C++ headers and the C header together, the
// C header's types compared with the C++ ones, and calls that are safe on a machine
// without HA (the library's paths are the appliance's real ones).
#include <kovaha_bridge.h>
#include <kovaha_conf.h>
#include <kovaha_crm.h>
#include <kovaha_frame.h>
#include <kovaha_peer.h>
#include <kovaha_state.h>
#include <kovaha_sync.h>

#include <kovaha_c.h>

#include <cstdio>
#include <cstring>

#include "c_layout.h"

extern "C" const long c_layout[];

namespace {

int failures = 0;

void Expect(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "c++ consumer: %s\n", what);
    failures++;
  }
}

}  // namespace

int main() {
  const long cxx_layout[] = {C_LAYOUT(C_LAYOUT_ENTRY)};
  for (size_t i = 0; i < sizeof cxx_layout / sizeof cxx_layout[0]; i++) {
    if (c_layout[i] != cxx_layout[i]) {
      std::fprintf(stderr, "c++ consumer: entry %zu of the C layout is %ld in C, %ld in C++\n", i, c_layout[i],
                   cxx_layout[i]);
      failures++;
    }
  }

  Expect(std::strcmp(HANodeStatusStr(NODE_STATUS_ONLINE), "online") == 0, "HANodeStatusStr(ONLINE) is not \"online\"");
  Expect(HAFindLockType(HA_LOCK_CRM_OPERATION) == 7, "HAFindLockType(HA_LOCK_CRM_OPERATION) is not row 7");
  HA_IF_NAME_INFO info{};
  Expect(HAGetInterfaceTypeAndIndex("bond3", info) == 0 && info.type == HA_IF_TYPE_BOND && info.index == 3,
         "bond3 is not bond number 3");
  int running = KOVAHAIsRunning();
  Expect(running == 0 || running == 1, "KOVAHAIsRunning answers neither 0 nor 1");
  Expect(gHADLHandle == nullptr && gHADLHandleRef == 0, "the main library is open before any call");

  if (failures == 0) {
    std::printf("c++ consumer: ok\n");
  }
  return failures == 0 ? 0 : 1;
}
