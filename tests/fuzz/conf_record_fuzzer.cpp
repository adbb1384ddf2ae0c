// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration file and its cache as found: the whole record, single typed values
// (from the file, then from the cache they fill) and the network records built from them.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::WriteFixed(kovaha::kPathHaRunning, "");
  kovaha::fuzz::WriteFixed(kovaha::kPathHostnameOriginalTmp, "nodeA");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  kovaha::fuzz::WriteFixed(kovaha::kPathHaConf, text);
  kovaha::fuzz::RemoveFixed(kovaha::kPathHaConfCache);

  HA_CONF_STRUCT record;
  memset(&record, 0, sizeof record);
  HAConfStructGet(&record);

  char value[1024];
  for (HA_CONF_TYPE type : {HA_CONF_HOST0, HA_CONF_LOCAL_HOST, HA_CONF_REMOTE_IP, HA_CONF_IF_MAIN}) {
    KOVAHAGetConf(type, 0, value, sizeof value);  // from the file; fills the cache
    KOVAHAGetConf(type, 0, value, sizeof value);  // from the cache
  }
  HA_NET_INFO nets[HA_NET_INFO_COUNT];
  const int n = KOVAHAGetHANetinfo(nets, HA_NET_INFO_COUNT);
  if (n < 0 || n > HA_NET_INFO_COUNT) __builtin_trap();

  // The same text as a stale cache beside an empty file.
  kovaha::fuzz::WriteFixed(kovaha::kPathHaConf, "");
  kovaha::fuzz::WriteFixed(kovaha::kPathHaConfCache, text);
  KOVAHAGetConf(HA_CONF_HOST0, 0, value, sizeof value);
  return 0;
}
