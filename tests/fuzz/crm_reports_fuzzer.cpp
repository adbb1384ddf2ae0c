// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl's readers of the resource manager's own reports: crm_resource --locate lines
// (where a multi-state set runs and is promoted) and the CIB's status section (its fail
// counts); the first input byte picks the reader.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "observe/crm_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string report(reinterpret_cast<const char *>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const kovahactl::LocateReport located = kovahactl::ReadLocateReport(report);
    // The promoted node is one of the nodes the report lists, and no name holds a blank.
    if (!located.promoted.empty() &&
        std::find(located.nodes.begin(), located.nodes.end(), located.promoted) == located.nodes.end())
      __builtin_trap();
    for (const std::string &node : located.nodes)
      if (node.empty() || node.find_first_of(" \t\n") != std::string::npos) __builtin_trap();
  } else {
    std::vector<kovahactl::FailedOperation> failures;
    if (!kovahactl::ReadFailedOperations(report, &failures) && !failures.empty()) __builtin_trap();
  }
  return 0;
}
