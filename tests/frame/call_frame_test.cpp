// SPDX-License-Identifier: LGPL-2.1-or-later
// The call frame: log line format, bounded formatting and the HA-enabled test.
#include <errno.h>
#include <string.h>

#include <string>

#include "harness/harness.h"
#include "kovaha_frame.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;

// Drives the frame functions directly and compares return values, captured log calls and sandbox
// files. The HA tests differ in which marker files and configuration keys they set up before
// asking KOVAHAIsRunning. Together they pin an order: a marker decides first, the two keys count
// only without one, and a no is written back as a marker that later calls obey.
class CallFrameTest : public SandboxTest {};

TEST_F(CallFrameTest, HalogOpensTheUserLogAndFormatsWithThePrefix) {
  errno = ENOENT;
  // The %m takes its text from errno, so errno is set just before the call to make the expected
  // line predictable.
  __halog(LOG_WARNING, "[HA-%s] %s:%d: value %d, %m", "WARN", "unit", 42, 7);
  ASSERT_EQ(1u, Logs().size());
  const LogLine line = Logs()[0];
  EXPECT_EQ(LOG_WARNING, line.priority);
  EXPECT_EQ("[HA-WARN] unit:42: value 7, " + std::string(strerror(ENOENT)), line.text);
  EXPECT_EQ(ENOENT, errno) << "a caller reports the errno of its failure after logging it";
  ASSERT_EQ(1u, OpenlogCalls().size());
  EXPECT_FALSE(OpenlogCalls()[0].has_ident);
  EXPECT_EQ(LOG_PID | LOG_CONS, OpenlogCalls()[0].option);
  EXPECT_EQ(LOG_USER, OpenlogCalls()[0].facility);
  EXPECT_EQ(0, CloselogCount());
}

TEST_F(CallFrameTest, HASnprintfAnswersMinusOneOnlyWhenCut) {
  struct Case {
    const char *text;
    int expected;
    const char *buffer;
  } cases[] = {
      {"", 0, ""},
      {"abc", 3, "abc"},    // size - 1 characters fit
      {"abcd", -1, "abc"},  // exactly size characters: cut
      {"abcdefg", -1, "abc"},
  };
  for (const Case &c : cases) {
    // The fill holds no terminator, so even the empty text passes only if HASnprintf writes one.
    // "abcd" needs five bytes with its terminator, so it is cut to "abc" and answers -1.
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(c.expected, HASnprintf(buf, sizeof buf, "%s", c.text)) << c.text;
    EXPECT_STREQ(c.buffer, buf) << c.text;
  }
}

TEST_F(CallFrameTest, FormattedStringCutsAt4095Characters) {
  EXPECT_EQ("host nodeA:3", FormattedString("host %s:%d", "nodeA", 3));
  // Of the 5000 characters the last 905 are dropped, with no error shown to the caller.
  const std::string longText(5000, 'a');
  EXPECT_EQ(std::string(4095, 'a'), FormattedString("%s", longText.c_str()));
}

TEST_F(CallFrameTest, RunningMarkerWinsOverEverything) {
  EnableHa();
  WriteFile("/tmp/.ha.not.running", "");
  EXPECT_EQ(1, KOVAHAIsRunning());
}

TEST_F(CallFrameTest, NotRunningMarkerAnswersNoWithoutReadingTheKeys) {
  WriteFile("/tmp/.ha.not.running", "");
  // Both keys say yes here, so the 0 can come only from the marker.
  WriteFile("/etc.defaults/kovainfo.conf", "support_ha=\"yes\"\n");
  WriteFile("/etc/kovainfo.conf", "runha=\"yes\"\n");
  EXPECT_EQ(0, KOVAHAIsRunning());
}

TEST_F(CallFrameTest, BothKeysYesEnableHaWithoutAMarker) {
  WriteFile("/etc.defaults/kovainfo.conf", "support_ha=\"yes\"\n");
  // The value is unquoted here and quoted above; both spellings must count as yes.
  WriteFile("/etc/kovainfo.conf", "runha=yes\n");
  EXPECT_EQ(1, KOVAHAIsRunning());
  EXPECT_FALSE(Exists("/tmp/.ha.running"));
  EXPECT_FALSE(Exists("/tmp/.ha.not.running"));
}

TEST_F(CallFrameTest, ANegativeAnswerIsCachedUntilTheMarkerGoes) {
  WriteFile("/etc.defaults/kovainfo.conf", "support_ha=\"yes\"\n");
  EXPECT_EQ(0, KOVAHAIsRunning());  // "runha" absent
  EXPECT_TRUE(Exists("/tmp/.ha.not.running"));
  EXPECT_EQ("", ReadFile("/tmp/.ha.not.running"));

  WriteFile("/etc/kovainfo.conf", "runha=\"yes\"\n");
  EXPECT_EQ(0, KOVAHAIsRunning());  // not seen while the marker stands
  Remove("/tmp/.ha.not.running");
  EXPECT_EQ(1, KOVAHAIsRunning());
}

TEST_F(CallFrameTest, TheNotRunningMarkerIsNotCreatedThroughAPlantedLink) {
  // The link's target does not exist, so a create that followed the link would make /etc/victim.
  Symlink("/tmp/.ha.not.running", Path("/etc/victim"));
  EXPECT_EQ(0, KOVAHAIsRunning());
  EXPECT_FALSE(Exists("/etc/victim"));
}

}  // namespace
}  // namespace kovaha::test
