// SPDX-License-Identifier: LGPL-2.1-or-later
// Serial numbers and model: from the configuration, else the appliance's own.
#include <string.h>

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

// Checks where the serial number and the model name come from and what is left in the caller's
// buffer. Each test lays out its sources in the sandbox, then calls KOVAHAGetSN or KOVAHAGetModel
// and looks at the result, the buffer and the log. A configured value wins; without one the serial
// comes from a kernel file and the model from the defaults file. The two differ in noise: a serial
// missing from the configuration is logged as an error even when the fallback succeeds, a missing
// model is not.
class DeviceIdentityTest : public SandboxTest {};

TEST_F(DeviceIdentityTest, SerialNumberFromTheConfigurationLeavesTheKernelFileAlone) {
  WriteHaConf({{"ha_sn", "HA0001"}, {"ha_sn_custom", "CUSTOM01"}});
  // Unreadable as a file: reading it would fail the call.
  MakeDir(kPathKernelSerial);
  MakeDir(kPathKernelCustomSerial);
  char buf[36] = {0};
  EXPECT_EQ(0, KOVAHAGetSN(0, buf, sizeof buf));
  EXPECT_STREQ("HA0001", buf);
  EXPECT_EQ(0, KOVAHAGetSN(7, buf, sizeof buf)) << "any non-zero asks for the custom one";
  EXPECT_STREQ("CUSTOM01", buf);
  EXPECT_TRUE(Logs().empty()) << FormatLogs();
}

struct KernelSerialCase {
  const char *name;
  const char *kernelFile;  // nullptr: no file
  // The size told to the call, which may be less than the 64 bytes the test really has.
  unsigned int size;
  int result;
  // For a missing file this is the fill pattern, meaning that the buffer was not touched.
  const char *expected;
};

void PrintTo(const KernelSerialCase &c, std::ostream *os) { *os << c.name; }

class KernelSerialTest : public DeviceIdentityTest, public ::testing::WithParamInterface<KernelSerialCase> {};

TEST_P(KernelSerialTest, FallsBackToTheKernelSerial) {
  const KernelSerialCase &c = GetParam();
  // Gives the configuration a key but no ha_sn, so the fallback is reached with a readable file.
  WriteHaConf({{"host0", "nodeA"}});
  if (c.kernelFile != nullptr) WriteFile(kPathKernelSerial, c.kernelFile);
  char buf[64];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(c.result, KOVAHAGetSN(0, buf, c.size));
  // The length is bounded by the size because an untouched buffer has no terminator: with size 16
  // it gives sixteen 'x'.
  EXPECT_EQ(std::string(c.expected), std::string(buf, strnlen(buf, c.size)));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get HA serial number from conf."));
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelSerialTest,
                         ::testing::Values(KernelSerialCase{"NewlineDropped", "ABCDEFGHIJ\n", 16, 0, "ABCDEFGHIJ"},
                                           KernelSerialCase{"WithoutNewline", "ABCDEFGHIJ", 11, 0, "ABCDEFGHIJ"},
                                           KernelSerialCase{"EmptyFile", "", 16, 0, ""},
                                           KernelSerialCase{"CutTo35", "0123456789012345678901234567890123456789\n", 64,
                                                            0, "01234567890123456789012345678901234"},
                                           // A serial that does not fit is no answer at all: empty and failed.
                                           KernelSerialCase{"TooLongForTheBuffer", "ABCDEFGHIJ\n", 10, -1, ""},
                                           KernelSerialCase{"MissingFile", nullptr, 16, -1, "xxxxxxxxxxxxxxxx"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A serial that does not fit is told apart from one that cannot be read: it sets the library's
// error code and leaves out the message that a missing file causes.
TEST_F(DeviceIdentityTest, TooLongKernelSerialRecordsABadParameter) {
  WriteFile(kPathKernelSerial, "ABCDEFGHIJ\n");
  char buf[8];
  EXPECT_EQ(-1, KOVAHAGetSN(0, buf, sizeof buf));
  EXPECT_EQ(ERR_BAD_PARAMETER, KVLIBErrGet());
  EXPECT_TRUE(NotLogged("Failed to get serial number"));
}

// Both kernel files exist with different contents, so reading the wrong one would show.
TEST_F(DeviceIdentityTest, CustomSerialFallsBackToItsOwnKernelFile) {
  WriteFile(kPathKernelSerial, "PLAIN\n");
  WriteFile(kPathKernelCustomSerial, "CUSTOM\n");
  char buf[32] = {0};
  EXPECT_EQ(0, KOVAHAGetSN(1, buf, sizeof buf));
  EXPECT_STREQ("CUSTOM", buf);
}

TEST_F(DeviceIdentityTest, MissingKernelSerialIsLogged) {
  char buf[16];
  EXPECT_EQ(-1, KOVAHAGetSN(0, buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get serial number"));
}

TEST_F(DeviceIdentityTest, ModelFromTheConfigurationElseTheAppliance) {
  WriteFile(kPathInfoDefaults, "upnpmodelname=\"KS-2000\"\n");
  char buf[16] = {0};
  EXPECT_EQ(0, KOVAHAGetModel(buf, sizeof buf));
  EXPECT_STREQ("KS-2000", buf);
  EXPECT_TRUE(Logs().empty()) << "a configuration miss is silent\n" << FormatLogs();

  // The defaults file is still in place, so this shows that the configuration takes precedence
  // over it.
  WriteHaConf({{"ha_model", "KS-HA"}});
  EXPECT_EQ(0, KOVAHAGetModel(buf, sizeof buf));
  EXPECT_STREQ("KS-HA", buf);
}

TEST_F(DeviceIdentityTest, ModelWithoutAnySource) {
  char buf[16];
  memset(buf, 'x', sizeof buf);
  WriteFile(kPathInfoDefaults, "other=\"1\"\n");
  // A readable file without the key gives success and an empty string, so callers must check for
  // an empty model as well as for failure. Only the missing file below is an error.
  EXPECT_EQ(0, KOVAHAGetModel(buf, sizeof buf)) << "no such key is still an answer";
  EXPECT_STREQ("", buf);

  Remove(kPathInfoDefaults);
  EXPECT_EQ(-1, KOVAHAGetModel(buf, sizeof buf));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get model name from /etc.defaults/kovainfo.conf"));
}

TEST_F(DeviceIdentityTest, BadBuffersAreRefused) {
  char buf[16];
  EXPECT_EQ(-1, KOVAHAGetSN(0, nullptr, 16));
  EXPECT_EQ(-1, KOVAHAGetSN(0, buf, 0));
  EXPECT_EQ(-1, KOVAHAGetModel(nullptr, 16));
  EXPECT_EQ(-1, KOVAHAGetModel(buf, 0));
  // One message for each of the four calls, so a null buffer and a zero size are both reported by
  // both functions.
  EXPECT_EQ(4, LogCount(LOG_ERR, strerror(EINVAL)));
}

}  // namespace
}  // namespace kovaha::test
