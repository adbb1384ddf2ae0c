// SPDX-License-Identifier: LGPL-2.1-or-later
// Key/value files of the platform stand-in: every pair of a file read at once and key by
// key, and a key set into it read back.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovacore.h"

namespace {

constexpr char kFile[] = "/usr/kova/kovaha/etc/fuzz.conf";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kovaha::fuzz::WriteFixed(kFile, std::string(reinterpret_cast<const char *>(data), size));
  const kovaha::SysPath file(kFile);

  PKVSZHASH hash = KVLIBSzHashAlloc(1024);
  PKVSZLIST keys = KVLIBSzListAlloc(1024);
  if (hash == nullptr || keys == nullptr) __builtin_trap();
  if (KVLIBFileGetPair(file, &hash) >= 0 && KVLIBSzHashEnumKey(hash, &keys) >= 0) {
    for (int i = 0; i < keys->nCount; ++i) {
      char value[1024];
      const char *key = KVLIBSzListGet(keys, i);
      // Every key the whole-file read found is found again alone.
      if (key == nullptr || KVLIBFileGetKeyValue(file, key, value, sizeof value, 0) < 0) __builtin_trap();
    }
  }
  KVLIBSzListFree(keys);
  KVLIBSzHashFree(hash);

  // A plain key set into whatever the file holds reads back as set.
  if (KVLIBFileSetKeyValue(file, "fuzz_key", "fuzz value", "%s=\"%s\"\n") == 1) {
    char value[1024] = {0};
    if (KVLIBFileGetKeyValue(file, "fuzz_key", value, sizeof value, 0) != 1 || strcmp(value, "fuzz value") != 0)
      __builtin_trap();
  }
  return 0;
}
