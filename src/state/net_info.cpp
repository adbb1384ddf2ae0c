// SPDX-License-Identifier: LGPL-2.1-or-later
// The enabled HA interfaces with their configured addresses, and whether an address is
// already one of the recorded HA addresses.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/unique_file.h"
#include "conf/if_settings.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "ha";

using kovaha::SysPath;

namespace {

using kovaha::IfSlot;

// Reads one value of the slot into field, cut to width; false (field untouched) when it
// cannot be read.
bool ReadField(const IfSlot &slot, HA_IF_CONF_FIELD which, char *field, size_t width) {
  char value[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(which), slot.number, value, sizeof value) != 0) return false;
  snprintf(field, width, "%s", value);
  return true;
}

bool IsEnabled(const IfSlot &slot) {
  char enabled[kovaha::kConfValueSize] = {0};
  if (KOVAHAGetConf(slot.Type(HA_IF_CONF_ENABLED), slot.number, enabled, sizeof enabled) != 0) {
    if (slot.IsBond())
      HA_LOG_ERR("Failed to get bond if from conf. %d.", slot.number);
    else
      HA_LOG_ERR("Failed to get if from conf. %d.", slot.number);
  }
  return strcmp(enabled, kovaha::kIfEnabled) == 0;
}

// A value that cannot be read leaves its field empty; the record still counts.
void FillRecord(const IfSlot &slot, HA_NET_INFO *r) {
  const int idx = slot.number;
  if (!ReadField(slot, HA_IF_CONF_NAME, r->ifname, sizeof r->ifname))
    HA_LOG_ERR("Failed to get if from conf. %d.", idx);
  if (!ReadField(slot, HA_IF_CONF_IP, r->ip, sizeof r->ip)) HA_LOG_ERR("Failed to get ip from conf. %d.", idx);
  if (!ReadField(slot, HA_IF_CONF_NETMASK, r->netmask, sizeof r->netmask))
    HA_LOG_ERR("Failed to get if from conf. %d.", idx);
}

// 1 when the file holds address as a whole line (surrounding white space aside), else 0.
int HAIPFileHasLine(const char *path, const char *address) {
  if (path == nullptr || address == nullptr) return 0;
  kovaha::UniqueFile f(fopen(path, "re"));
  if (!f) return 0;
  char piece[kovaha::kConfValueSize];
  while (fgets(piece, sizeof piece, f.get()) != nullptr) {
    char trimmed[kovaha::kConfValueSize] = {0};
    if (KVLIBStrTrim(piece, trimmed, 0) < 1) continue;
    if (strcmp(trimmed, address) == 0) return 1;
  }
  return 0;
}

}  // namespace

static int KOVAHAGetHANetinfoUnguarded(HA_NET_INFO *records, int count) {
  kovaha::PriorityBracket bracket;
  if (records == nullptr || count != HA_NET_INFO_COUNT) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  memset(records, 0, sizeof(HA_NET_INFO) * HA_NET_INFO_COUNT);
  int n = 0;
  for (int idx = 0; idx < static_cast<int>(kovaha::kConfSlots); ++idx) {
    for (HA_CONF_TYPE family : kovaha::kIfFamilies) {
      const IfSlot slot{family, idx};
      if (!IsEnabled(slot)) continue;
      // Twelve plain interfaces and twelve bonds can be enabled, but callers hold twelve
      // records: the first twelve in order are listed and the others named in the log.
      if (n == HA_NET_INFO_COUNT) {
        HA_LOG_WARN("More than %d HA interfaces enabled, %s%d is not listed", HA_NET_INFO_COUNT,
                    kovaha::kConfTypes[family].name, idx);
        continue;
      }
      FillRecord(slot, &records[n++]);
    }
  }
  return n;
}

int KOVAHAGetHANetinfo(HA_NET_INFO *records, int count) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetHANetinfoUnguarded(records, count); });
}

int KOVAHAIsHAIPConflict(const char *address) {
  return kovaha::NoThrow(0, [&] {
    if (address == nullptr) return 0;
    if (KOVAHAIsRunning() == 0) return 0;
    if (HAIPFileHasLine(SysPath(kovaha::kPathIpLocal), address) == 1) return 1;
    return HAIPFileHasLine(SysPath(kovaha::kPathIpRemote), address);
  });
}
