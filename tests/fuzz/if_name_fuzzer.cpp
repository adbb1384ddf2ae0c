// SPDX-License-Identifier: LGPL-2.1-or-later
// Interface names as callers and ha.conf give them: kind and number.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "kovaha_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name(reinterpret_cast<const char *>(data), size);  // cut at a NUL, as C callers pass it
  const HA_IF_TYPE type = HAGetInterfaceType(name.c_str());
  if (type < HA_IF_TYPE_ETH || type > HA_IF_TYPE_INVALID) __builtin_trap();
  HA_IF_NAME_INFO info;
  if (HAGetInterfaceTypeAndIndex(name.c_str(), info) == 0 && info.type != type) __builtin_trap();
  return 0;
}
