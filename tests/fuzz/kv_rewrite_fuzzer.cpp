// SPDX-License-Identifier: LGPL-2.1-or-later
// The stand-in's rewrites of a key/value file whatever it held before: several keys set at
// once, and a named section put in place. Every key set reads back as set, and putting the
// same section twice leaves the file as once did.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovacore.h"

namespace {

constexpr char kFile[] = "/tmp/ha/fuzz.conf";
const char *const kPairs[][2] = {{"host0", "nodeA"}, {"ip0", "10.0.0.1"}, {"expandSpace", "/volume1"}};

std::string Content(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

PKVSZHASH PairsHash() {
  PKVSZHASH hash = KVLIBSzHashAlloc(16);
  if (hash == nullptr) __builtin_trap();
  for (const auto &pair : kPairs)
    if (KVLIBSzHashSetValue(&hash, pair[0], pair[1]) < 0) __builtin_trap();
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string before(reinterpret_cast<const char *>(data), size);
  const kovaha::SysPath file(kFile);
  PKVSZHASH hash = PairsHash();

  kovaha::fuzz::WriteFixed(kFile, before);
  if (KVLIBFileSetKeys(file, hash, 0, "%s=\"%s\"\n") >= 1) {
    for (const auto &pair : kPairs) {
      char value[1024] = {0};
      if (KVLIBFileGetKeyValue(file, pair[0], value, sizeof value, 0) != 1 || strcmp(value, pair[1]) != 0)
        __builtin_trap();
    }
  }

  kovaha::fuzz::WriteFixed(kFile, before);
  if (KVLIBFileAddSection(file, "Information", hash, "\t%s=%s\n") == 0) {
    const std::string once = Content(file);
    if (once.find("[Information]\n") == std::string::npos) __builtin_trap();
    if (KVLIBFileAddSection(file, "Information", hash, "\t%s=%s\n") != 0 || Content(file) != once) __builtin_trap();
  }
  KVLIBSzHashFree(hash);
  return 0;
}
