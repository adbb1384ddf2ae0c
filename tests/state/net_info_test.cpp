// SPDX-License-Identifier: LGPL-2.1-or-later
// The enabled HA interfaces and the HA-address conflict test.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovaha_state.h"

using ::testing::ElementsAre;

namespace kovaha::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The keys of one enabled interface of a family ("" for plain, "bond_" for bonds).
void AddInterface(Pairs *pairs, const std::string &family, int idx, const std::string &name,
                  const std::string &enabled) {
  const std::string n = std::to_string(idx);
  pairs->emplace_back("ha_" + family + "if_enabled" + n, enabled);
  pairs->emplace_back("ha_" + family + "if" + n, name);
  pairs->emplace_back("ha_" + family + "ip" + n, "10.0." + n + (family.empty() ? ".1" : ".2"));
  pairs->emplace_back("ha_" + family + "netmask" + n, "255.255.255.0");
}

class NetInfoTest : public SandboxTest {
 protected:
  // Reads exactly n records, so a caller first asserts that the call returned that many.
  std::vector<std::string> Names(const HA_NET_INFO *records, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.emplace_back(records[i].ifname);
    return names;
  }
};

TEST_F(NetInfoTest, ListsPlainBeforeBondPerIndexPacked) {
  Pairs pairs;
  AddInterface(&pairs, "", 0, "eth0", "true");
  AddInterface(&pairs, "bond_", 0, "bond0", "true");
  AddInterface(&pairs, "", 1, "eth1", "true");
  // Disabled, and index 2 has no bond either. The gap must not leave a hole in the result:
  // ovs_bond3 has index 3 in the configuration and also lands in records[3], straight after eth1.
  AddInterface(&pairs, "", 2, "eth2", "false");
  AddInterface(&pairs, "bond_", 3, "ovs_bond3", "true");
  WriteHaConf(pairs);

  HA_NET_INFO records[HA_NET_INFO_COUNT];
  // Filled with ones so that each zero checked below must have been written by the call itself.
  memset(records, 0xff, sizeof records);
  ASSERT_EQ(4, KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT));
  EXPECT_THAT(Names(records, 4), ElementsAre("eth0", "bond0", "eth1", "ovs_bond3"));
  EXPECT_STREQ("10.0.0.2", records[1].ip);
  EXPECT_STREQ("255.255.255.0", records[1].netmask);
  EXPECT_STREQ("10.0.3.2", records[3].ip);
  EXPECT_EQ(0, records[0].reserved);
  const HA_NET_INFO zero = {};
  // The whole array is cleared, not just the used part: the records after the fourth compare equal
  // to a zeroed one byte for byte.
  for (int i = 4; i < HA_NET_INFO_COUNT; ++i) EXPECT_EQ(0, memcmp(&zero, &records[i], sizeof zero)) << i;
}

TEST_F(NetInfoTest, OnlyTheExactTrueCounts) {
  Pairs pairs;
  AddInterface(&pairs, "", 0, "eth0", "True");
  AddInterface(&pairs, "", 1, "eth1", "yes");
  // The trailing blank is part of the value, so the comparison covers the whole text and not just
  // its first four characters.
  AddInterface(&pairs, "", 2, "eth2", "true ");
  AddInterface(&pairs, "bond_", 0, "bond0", "TRUE");
  AddInterface(&pairs, "bond_", 1, "bond1", "true");
  WriteHaConf(pairs);
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  ASSERT_EQ(1, KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT));
  EXPECT_STREQ("bond1", records[0].ifname);
}

TEST_F(NetInfoTest, UnreadableValuesAreLoggedAndLeaveFieldsEmpty) {
  // Index 0 of each family is missing entirely; index 1 names only its interface.
  WriteHaConf({{"ha_if_enabled1", "true"}, {"ha_if1", "eth1"}});
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  // A missing key neither ends the scan nor drops the entry: index 0 is passed over, and eth1 is
  // counted although it has no address or netmask.
  ASSERT_EQ(1, KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT));
  EXPECT_STREQ("eth1", records[0].ifname);
  EXPECT_STREQ("", records[0].ip);
  EXPECT_STREQ("", records[0].netmask);
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get if from conf. 0."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get bond if from conf. 0."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get ip from conf. 1."));
  EXPECT_EQ("ha", Logs().front().unit);
}

TEST_F(NetInfoTest, ValuesAreCutToTheirFields) {
  // The name has 21 characters and is cut to 15, the address has 20 and is cut to 19. Both results
  // are still terminated strings.
  WriteHaConf({{"ha_if_enabled0", "true"}, {"ha_if0", "eth0_with_a_long_name"}, {"ha_ip0", "192.168.100.200/24-x"}});
  HA_NET_INFO records[HA_NET_INFO_COUNT];
  ASSERT_EQ(1, KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT));
  EXPECT_STREQ("eth0_with_a_lon", records[0].ifname);
  EXPECT_STREQ("192.168.100.200/24-", records[0].ip);
}

TEST_F(NetInfoTest, BadArgumentsLeaveTheArrayUntouched) {
  // One record more than the call accepts, so that the count of 13 below still describes memory
  // that exists.
  HA_NET_INFO records[HA_NET_INFO_COUNT + 1];
  memset(records, 0x5a, sizeof records);
  const std::string before(reinterpret_cast<const char *>(records), sizeof records);
  // One below and one above the required 12: the count must match exactly, and a larger array is
  // refused as well.
  for (int count : {11, 13}) {
    // Cleared on each round, since the matcher below expects the one message of this call and
    // nothing else.
    ClearLogs();
    EXPECT_EQ(-1, KOVAHAGetHANetinfo(records, count)) << count;
    EXPECT_THAT(LogMessages(), ElementsAre(strerror(EINVAL)));
  }
  EXPECT_EQ(before, std::string(reinterpret_cast<const char *>(records), sizeof records));
  EXPECT_EQ(-1, KOVAHAGetHANetinfo(nullptr, HA_NET_INFO_COUNT));
}

TEST_F(NetInfoTest, MoreThanTwelveEnabledListsTheFirstTwelve) {
  Pairs pairs;
  // Seven indexes in two families make 14 enabled entries, two too many. Index i fills records 2i
  // and 2i+1, so index 5 takes the last two places, 10 and 11, and index 6 is left out.
  for (int i = 0; i < 7; ++i) {
    AddInterface(&pairs, "", i, "eth" + std::to_string(i), "true");
    AddInterface(&pairs, "bond_", i, "bond" + std::to_string(i), "true");
  }
  WriteHaConf(pairs);
  HA_NET_INFO records[HA_NET_INFO_COUNT + 1];
  memset(records, 0x5a, sizeof records);
  ASSERT_EQ(12, KOVAHAGetHANetinfo(records, HA_NET_INFO_COUNT));
  EXPECT_STREQ("eth5", records[10].ifname);
  EXPECT_STREQ("bond5", records[11].ifname);
  EXPECT_EQ(0x5a, reinterpret_cast<const unsigned char *>(&records[12])[0]) << "nothing past the 12th";
  // The scan goes on after the array is full, and each entry left out gets a warning with its own
  // key.
  EXPECT_TRUE(Logged(LOG_WARNING, "More than 12 HA interfaces enabled, ha_if6 is not listed"));
  EXPECT_TRUE(Logged(LOG_WARNING, "More than 12 HA interfaces enabled, ha_bond_if6 is not listed"));
}

struct ConflictCase {
  const char *name;
  const char *local;   // nullptr: no file
  const char *remote;  // nullptr: no file
  const char *address;
  int result;
};

// GoogleTest calls this to print the parameter, so a failure shows the case name.
void PrintTo(const ConflictCase &c, std::ostream *os) { *os << c.name; }

class IPConflictTest : public NetInfoTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(IPConflictTest, MatchesWholeTrimmedLines) {
  const ConflictCase &c = GetParam();
  // Without this the answer is 0 for a listed address too, as NoConflictWhileHaIsNotEnabled shows.
  EnableHa();
  // A null leaves the file missing, while an empty string creates an empty file; the cases use
  // both.
  if (c.local != nullptr) WriteFile(kPathIpLocal, c.local);
  if (c.remote != nullptr) WriteFile(kPathIpRemote, c.remote);
  EXPECT_EQ(c.result, KOVAHAIsHAIPConflict(c.address));
  // Missing lists and a null address are ordinary input here: they give an answer and no log line.
  EXPECT_TRUE(Logs().empty()) << FormatLogs();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IPConflictTest,
    ::testing::Values(ConflictCase{"LocalLine", "10.0.0.5\n10.0.0.6\n", nullptr, "10.0.0.6", 1},
                      ConflictCase{"SurroundingBlanks", "  10.0.0.5\t \n", "", "10.0.0.5", 1},
                      ConflictCase{"LastLineWithoutNewline", "10.0.0.4\n10.0.0.5", nullptr, "10.0.0.5", 1},
                      ConflictCase{"PrefixOfAListedOne", "10.0.0.55\n", "10.0.0.50\n", "10.0.0.5", 0},
                      ConflictCase{"ListedOneIsAPrefix", "10.0.0.5\n", nullptr, "10.0.0.55", 0},
                      ConflictCase{"OnlyInTheRemoteList", "10.0.0.1\n", "10.0.0.9\n", "10.0.0.9", 1},
                      ConflictCase{"RemoteWithoutLocalFile", nullptr, "\n\n10.0.0.9\n", "10.0.0.9", 1},
                      ConflictCase{"NoFiles", nullptr, nullptr, "10.0.0.9", 0},
                      ConflictCase{"EmptyAddressNeverMatchesABlankLine", "\n   \n", nullptr, "", 0},
                      ConflictCase{"NullAddress", "10.0.0.5\n", nullptr, nullptr, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetInfoTest, NoConflictWhileHaIsNotEnabled) {
  // The address is listed, so the 0 below can come only from HA not being enabled.
  WriteFile(kPathIpLocal, "10.0.0.5\n");
  EXPECT_EQ(0, KOVAHAIsHAIPConflict("10.0.0.5"));
}

TEST_F(NetInfoTest, AVeryLongLineIsReadInPieces) {
  EnableHa();
  // 1023 characters of filler, then the address: the second piece of the line matches.
  WriteFile(kPathIpLocal, std::string(1023, 'x') + "10.0.0.5\n");
  // Each piece is compared like a line of its own, so the address matches although the full line
  // is longer.
  EXPECT_EQ(1, KOVAHAIsHAIPConflict("10.0.0.5"));
}

}  // namespace
}  // namespace kovaha::test
