// SPDX-License-Identifier: LGPL-2.1-or-later
// Remote storage commands: the text each one hands the node tool, and its failures.
#include <functional>
#include <string>

#include "kovaha_peer.h"
#include "peer/peer_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kovaha::test {
namespace {

// Runs the three remote commands against the fake node tool and compares the text it receives, or
// the log lines left when nothing is sent. Each test is a table whose rows hold a call as a
// closure, so one loop drives commands with different signatures. Tool calls and logs pile up
// across rows, so the loops clear whichever of them they check before each call.
class RemoteCommandsTest : public PeerTest {};

struct SentCase {
  const char *name;
  std::function<int()> call;
  std::string text;
};

TEST_F(RemoteCommandsTest, EachCommandSendsItsTagAndArgument) {
  const std::string path1015(1015, 'p');
  // The 8-character tag and this path make 1031 characters. The text is cut at 1023, which leaves
  // 1015 of the path and drops exactly TAILTAIL.
  const std::string path1023 = std::string(1015, 'q') + "TAILTAIL";
  const SentCase cases[] = {
      {"system partition", [] { return KOVAHASetRemoteSysPart(); }, "SYNCMD01"},
      {"S.M.A.R.T. test", [] { return KOVAHASmartRemoteRun("-t short /dev/sda"); }, "SMARTEST-t short /dev/sda"},
      {"S.M.A.R.T. test, empty argument", [] { return KOVAHASmartRemoteRun(""); }, "SMARTEST"},
      {"trim", [] { return KOVAHASSDRemoteTrim("/volume1"); }, "SSD_TRIM/volume1"},
      {"trim, 1015 characters", [&] { return KOVAHASSDRemoteTrim(path1015.c_str()); }, "SSD_TRIM" + path1015},
      {"trim, 1023 characters: 1015 reach the peer", [&] { return KOVAHASSDRemoteTrim(path1023.c_str()); },
       "SSD_TRIM" + std::string(1015, 'q')},
  };
  NodeTool();
  for (const SentCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearToolCalls();
    EXPECT_EQ(0, c.call());
    EXPECT_THAT(SentTexts(), ElementsAre(c.text));
  }
  // Checked once for all rows: even the shortened path is sent without a log line.
  EXPECT_THAT(Logs(), IsEmpty());
}

struct FailCase {
  const char *name;
  std::function<int()> call;
  const char *unit;
  std::string message;
};

// One character past the longest argument sent above: 1023 is cut and sent, 1024 is refused before
// the tool runs. Null is refused too, logged as EINVAL under the same unit.
TEST_F(RemoteCommandsTest, ArgumentOf1024CharactersSendsNothing) {
  const std::string arg(1024, 'a');
  const FailCase cases[] = {
      {"S.M.A.R.T. test", [&] { return KOVAHASmartRemoteRun(arg.c_str()); }, "disk",
       "Failed to do remote disk S.M.A.R.T test"},
      {"trim", [&] { return KOVAHASSDRemoteTrim(arg.c_str()); }, "space",
       "Failed to set space path for remote sshd trim"},
      {"S.M.A.R.T. test, null", [] { return KOVAHASmartRemoteRun(nullptr); }, "disk", strerror(EINVAL)},
      {"trim, null", [] { return KOVAHASSDRemoteTrim(nullptr); }, "space", strerror(EINVAL)},
  };
  // The fake is in place so that a stray send would be recorded and fail the empty check after the
  // loop.
  NodeTool();
  for (const FailCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    EXPECT_EQ(-1, c.call());
    ASSERT_EQ(1u, Logs().size());
    EXPECT_EQ(LOG_ERR, Logs()[0].priority);
    EXPECT_EQ(c.unit, Logs()[0].unit);
    EXPECT_EQ(c.message, Logs()[0].message);
  }
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

// NodeTool() is not called here, so the send itself fails.
TEST_F(RemoteCommandsTest, ToolThatCannotRunFailsEachCommand) {
  const FailCase cases[] = {
      {"S.M.A.R.T. test", [] { return KOVAHASmartRemoteRun("x"); }, "disk", "Failed to send ais"},
      {"trim", [] { return KOVAHASSDRemoteTrim("/volume1"); }, "space", "Failed to send ais"},
      {"system partition", [] { return KOVAHASetRemoteSysPart(); }, "ha_set_remote_sys_part", "SendAisMsg failed"},
  };
  for (const FailCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    EXPECT_EQ(-1, c.call());
    // Two lines in order: the transport's own error, then the command's under its unit. The
    // assertion stops the test before a missing entry is indexed.
    ASSERT_EQ(2u, Logs().size());
    EXPECT_EQ("Failed to send AIS message", Logs()[0].message);
    EXPECT_EQ(c.unit, Logs()[1].unit);
    EXPECT_EQ(c.message, Logs()[1].message);
  }
}

}  // namespace
}  // namespace kovaha::test
