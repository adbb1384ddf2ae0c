// SPDX-License-Identifier: LGPL-2.1-or-later
// Interface kind and number from an interface name.
#include <string>

#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

// Checks how an interface name is split into a kind and a number, and how failures are reported.
// Each table row goes through both library calls, which must agree on the kind even when no number
// can be read. A known prefix without a number logs a message and records no error code; an
// unknown prefix records a code and logs nothing. Null has its own test, since naming a row reads
// the name's first character.
struct IfNameCase {
  const char *name;
  HA_IF_TYPE type;
  int result;         // of HAGetInterfaceTypeAndIndex
  int index;          // when result is 0
  int error;          // recorded error code when result is -1 (0: none)
  bool indexMessage;  // "Failed to get index from NAME" logged
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const IfNameCase &c, std::ostream *os) { *os << c.name; }

class IfNameTest : public ::testing::TestWithParam<IfNameCase> {};

TEST_P(IfNameTest, KindAndNumber) {
  const IfNameCase &c = GetParam();
  EXPECT_EQ(c.type, HAGetInterfaceType(c.name));

  // Clears what the call above may have recorded, so the error check below sees only the second
  // call. The log is not cleared: a row without a message needs both calls to stay silent.
  KVLIBErrSetEx(0, "test", 0);
  // -100 is no row's number, so a success that leaves the index unwritten fails; -1 would not do,
  // as "eth-1" yields it.
  HA_IF_NAME_INFO info = {HA_IF_TYPE_INVALID, -100};
  EXPECT_EQ(c.result, HAGetInterfaceTypeAndIndex(c.name, info));
  EXPECT_EQ(c.type, info.type);
  if (c.result == 0) {
    EXPECT_EQ(c.index, info.index);
  }
  EXPECT_EQ(c.error, KVLIBErrGet());
  if (c.indexMessage) {
    EXPECT_TRUE(Logged(LOG_ERR, std::string("Failed to get index from ") + c.name));
  } else {
    EXPECT_THAT(LogMessages(), ::testing::IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Names, IfNameTest,
                         ::testing::Values(IfNameCase{"eth1", HA_IF_TYPE_ETH, 0, 1, 0, false},
                                           IfNameCase{"eth12", HA_IF_TYPE_ETH, 0, 12, 0, false},
                                           IfNameCase{"eth123", HA_IF_TYPE_ETH, 0, 12, 0, false},  // two digits at most
                                           IfNameCase{"eth-1", HA_IF_TYPE_ETH, 0, -1, 0, false},   // taken as read
                                           IfNameCase{"bond0", HA_IF_TYPE_BOND, 0, 0, 0, false},
                                           IfNameCase{"ovs_eth1", HA_IF_TYPE_OVS_ETH, 0, 1, 0, false},
                                           IfNameCase{"ovs_bond0", HA_IF_TYPE_OVS_BOND, 0, 0, 0, false},
                                           IfNameCase{"ovs_bond11", HA_IF_TYPE_OVS_BOND, 0, 11, 0, false},
                                           IfNameCase{"ethernet", HA_IF_TYPE_ETH, -1, 0, 0, true},
                                           IfNameCase{"eth", HA_IF_TYPE_ETH, -1, 0, 0, true},
                                           IfNameCase{"bond", HA_IF_TYPE_BOND, -1, 0, 0, true},
                                           IfNameCase{"lo", HA_IF_TYPE_INVALID, -1, 0, ERR_NOT_SUPPORTED, false},
                                           IfNameCase{"wlan0", HA_IF_TYPE_INVALID, -1, 0, ERR_NOT_SUPPORTED, false},
                                           IfNameCase{"", HA_IF_TYPE_INVALID, -1, 0, ERR_NOT_SUPPORTED, false}),
                         [](const ::testing::TestParamInfo<IfNameCase> &info) {
                           // GoogleTest needs non-empty, unique names of letters, digits and
                           // underscores: "eth-1" becomes "eth_1", so a row really named "eth_1"
                           // would collide with it.
                           std::string name = info.param.name[0] != '\0' ? info.param.name : "empty";
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(IfNameArgsTest, NullNameIsABadParameter) {
  KVLIBErrSetEx(0, "test", 0);
  EXPECT_EQ(HA_IF_TYPE_INVALID, HAGetInterfaceType(nullptr));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  // Without this second reset, the code left by the first call would satisfy the last check.
  KVLIBErrSetEx(0, "test", 0);
  HA_IF_NAME_INFO info = {};
  EXPECT_EQ(-1, HAGetInterfaceTypeAndIndex(nullptr, info));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
}

}  // namespace
}  // namespace kovaha::test
