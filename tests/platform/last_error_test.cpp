// SPDX-License-Identifier: LGPL-2.1-or-later
// The last-error record.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>

#include "kovacore.h"

namespace {

// Records an error on the main thread and another on a second one, and checks that neither sees
// the other's and that the unit name outlives changes to the caller's string.
TEST(LastErrorTest, RecordIsPerThreadAndCopiesTheUnit) {
  std::string unit = "ha_conf";
  KVLIBErrSetEx(0x0D00, unit.c_str(), 42);
  unit = "overwritten";

  std::thread other([] {
    EXPECT_EQ(0, KVLIBErrGet());
    KVLIBErrSetEx(0x0400, "hostname", 7);
    EXPECT_EQ(0x0400, KVLIBErrGet());
  });
  other.join();

  EXPECT_EQ(0x0D00, KVLIBErrGet());
  EXPECT_STREQ("ha_conf", KVLIBErrorGetFile());
  EXPECT_EQ(42, KVLIBErrorGetLine());

  std::string longUnit(1000, 'u');
  KVLIBErrSetEx(0x0200, longUnit.c_str(), 1);
  // The stored name may be cut, so only a prefix as long as what came back is compared.
  EXPECT_EQ(longUnit.substr(0, strlen(KVLIBErrorGetFile())), KVLIBErrorGetFile());
  KVLIBErrSetEx(0x0200, nullptr, 1);
  EXPECT_STREQ("", KVLIBErrorGetFile());
}

}  // namespace
