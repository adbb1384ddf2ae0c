// SPDX-License-Identifier: LGPL-2.1-or-later
// The log relay: request file, the peer's answer, the log-send lock, and what is left after.
#include <unistd.h>

#include <functional>
#include <string>

#include "kovacore.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "peer/peer_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace kovaha::test {
namespace {

// Runs the log relay in a sandbox where the cluster monitor and the node tool are fakes, then
// compares the return code, the log, the request text the tool saw and the files left behind.
// SetUp makes the peer look up and reachable, so a test changes just the condition it is about.
// The fake node tool plays the peer: a test scripts its answer before calling Relay(), and without
// a script no answer comes. A relay that got as far as the send lock is checked with
// ExpectCleanedUp, one stopped earlier with ExpectUntouched.
class LogRelayTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    EnableHa();
    MarkClusterStackRunning();
    PeerState("ONLINE");
  }

  // The line of nodeA stays ONLINE and only the words for nodeB vary, so PeerState("ONLINE
  // STANDBY") prints "nodeB: ONLINE STANDBY". SetUp has already scripted a reply, hence the Reset
  // before the new one.
  void PeerState(const std::string &words) {
    InstallFakeTool(kPathCrmMon).Reset().Reply("nodeA: ONLINE\nnodeB: " + words + "\n");
  }

  // The numbers 1 and 2 differ on purpose: they come out as LogClass=1 and LogType=2, so swapped
  // arguments would show in the request text.
  int Relay(const char *event = "Disk full", const char *user = "admin") {
    return KOVAHALogMessageSend(1, 2, event, user);
  }

  // Counts LOG_ERR lines alone, so a notice or warning does not upset a test that expects zero.
  int ErrorLines() const {
    int count = 0;
    for (const LogLine &line : Logs()) count += line.priority == LOG_ERR ? 1 : 0;
    return count;
  }

  // Neither file of a relay is left and the lock is free again.
  void ExpectCleanedUp() {
    EXPECT_FALSE(Exists(kPathLogRequest));
    EXPECT_FALSE(Exists(kPathLogResponse));
    FILE *lock = nullptr;
    // Taking the lock is the proof that it is free; a lock file still lying there would prove
    // nothing either way.
    EXPECT_EQ(0, HAFileLock(&lock, HA_LOCK_LOG_SEND, 0));
    // Given back at once, because some tests call this in a loop and the next relay needs the
    // lock.
    HAFileUnlock(&lock);
  }

  // Nothing of the relay was touched: no lock file, no request, no run of the node tool.
  void ExpectUntouched() {
    // A missing lock file shows that the relay stopped before it tried for the lock, which a free
    // lock could not show.
    EXPECT_FALSE(Exists(kPathLockLogSend));
    EXPECT_FALSE(Exists(kPathLogRequest));
    EXPECT_THAT(ToolCalls(kPathCrmNode), IsEmpty());
  }
};

TEST_F(LogRelayTest, SendsTheEntryAndTakesTheAnswer) {
  // Argument 4 is the message text that carries the request's path. The file has to be captured
  // while the tool runs, since the relay deletes it before returning.
  NodeTool().CaptureArgFile(4).AlsoAnswerLogRequest("");
  EXPECT_EQ(0, Relay());
  EXPECT_THAT(SentTexts(), ElementsAre("-fIlE-:" + Path(kPathLogRequest)));
  const ToolCall call = ToolCalls(kPathCrmNode)[0];
  // The tag line is padded with spaces to eight characters: LOGREQ and two blanks.
  EXPECT_EQ("LOGREQ  \nHostName=nodeA\nLogType=2\nLogClass=1\nUser=admin\nEvent=Disk full\n",
            call.files.at(Path(kPathLogRequest)));
  // The answer is already there at the first look, so no second is spent waiting.
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_EQ(0, ErrorLines());
  ExpectCleanedUp();
}

// There is no field for the call's result, because an answer of whatever content makes the relay
// return 0.
struct AnswerCase {
  const char *name;
  std::string answer;
  bool failureLogged;
};

// The FAIL word is eight characters, the four letters and four spaces. "FAIL\n" lacks the spaces
// and so passes as an ordinary answer without an error line.
TEST_F(LogRelayTest, OnlyAFailWordAnswerIsLoggedAndNoneFailsTheCall) {
  const AnswerCase cases[] = {
      {"FAIL word and reason", "FAIL    no such user\n", true},
      {"FAIL word alone, no newline", "FAIL    ", true},
      {"FAIL without its spaces", "FAIL\n", false},
      {"empty answer", "", false},
      {"other answer", "OK\n", false},
  };
  for (const AnswerCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Log and tool script carry over from case to case; without clearing, the failure line of the
    // first case would be counted again in the third.
    ClearLogs();
    NodeTool().Reset().AlsoAnswerLogRequest(c.answer);
    EXPECT_EQ(0, Relay());
    EXPECT_EQ(c.failureLogged ? 1 : 0, LogCount(LOG_ERR, "Failed to send syslog to active node."));
    ExpectCleanedUp();
  }
}

TEST_F(LogRelayTest, NoAnswerTimesOutAfterTwelveLooks) {
  // The tool runs and succeeds but writes no answer, which sets this apart from a tool that cannot
  // be run.
  NodeTool();
  EXPECT_EQ(-1, Relay());
  EXPECT_TRUE(Logged(LOG_ERR, "Wait for syslog response from remote node timeout"));
  // Twelve looks with one second between them make eleven sleeps; there is none after the last
  // look.
  EXPECT_EQ(std::vector<unsigned>(11, 1u), Sleeps());
  ExpectCleanedUp();
}

// An answer that came after an earlier relay gave up must not answer this one.
TEST_F(LogRelayTest, StaleAnswerIsRemovedBeforeSending) {
  MakeDir("/tmp/ha");
  WriteFile(kPathLogResponse, "FAIL    late answer of an earlier relay\n");
  NodeTool();
  EXPECT_EQ(-1, Relay());
  EXPECT_TRUE(Logged(LOG_ERR, "Wait for syslog response from remote node timeout"));
  // Had the old file been read, its FAIL word would have been logged and the call would have
  // returned 0 instead of timing out.
  EXPECT_TRUE(NotLogged("Failed to send syslog to active node."));

  WriteFile(kPathLogResponse, "FAIL    late answer of an earlier relay\n");
  // Now a fresh empty answer competes with the stale FAIL file; the result 0 without a failure
  // line shows that the fresh one was read.
  NodeTool().AlsoAnswerLogRequest("");
  ClearLogs();
  EXPECT_EQ(0, Relay());
  EXPECT_TRUE(NotLogged("Failed to send syslog to active node."));
  ExpectCleanedUp();
}

// A request left by a relay that died is not continued: the new one starts afresh.
TEST_F(LogRelayTest, LeftoverRequestIsNotReused) {
  // Extra is a key the relay does not set. It would survive if the old file were updated key by
  // key, while Event=old alone would be overwritten and prove nothing.
  WriteFile(kPathLogRequest, "LOGREQ  \nHostName=nodeA\nEvent=old\nExtra=old\n");
  NodeTool().CaptureArgFile(4).AlsoAnswerLogRequest("");
  EXPECT_EQ(0, Relay());
  EXPECT_EQ("LOGREQ  \nHostName=nodeA\nLogType=2\nLogClass=1\nUser=admin\nEvent=Disk full\n",
            ToolCalls(kPathCrmNode)[0].files.at(Path(kPathLogRequest)));
}

TEST_F(LogRelayTest, NullTextFailsBeforeAskingThePeer) {
  EXPECT_EQ(-1, Relay(nullptr, "admin"));
  EXPECT_EQ(-1, Relay("Disk full", nullptr));
  EXPECT_EQ(2, LogCount(LOG_ERR, strerror(EINVAL)));
  // Two calls and two lines in all: a null text is reported once and by nothing else.
  EXPECT_EQ(2u, Logs().size());
  // Not even the monitor ran, so the arguments are checked before the peer's state.
  EXPECT_THAT(ToolCalls(), IsEmpty());
  ExpectUntouched();
}

TEST_F(LogRelayTest, PeerNotUpFailsWithoutALine) {
  struct {
    const char *name;
    std::function<void()> arrange;
  } cases[] = {
      {"offline", [this] { PeerState("OFFLINE"); }},
      {"no peer configured",
       [this] {
         WriteHaConf({{"host0", "nodeA"}, {"host1", ""}});
       }},
      {"cluster stack down",
       [this] {
         Remove(kPathCorosyncPid);
         Remove(kPathPacemakerPid);
       }},
  };
  // The node tool is ready to answer, so a relay that got past the peer check would return 0; the
  // -1 below can only come from that check.
  NodeTool().AlsoAnswerLogRequest("");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ClearLogs();
    EXPECT_EQ(-1, Relay());
    EXPECT_EQ(0, ErrorLines());
    ExpectUntouched();
  }
}

// Words after ONLINE do not make the peer count as down.
TEST_F(LogRelayTest, PeerOnlineWithWarningCountsAsUp) {
  PeerState("ONLINE STANDBY");
  NodeTool().AlsoAnswerLogRequest("");
  EXPECT_EQ(0, Relay());
  EXPECT_EQ(1u, ToolCalls(kPathCrmNode).size());
}

TEST_F(LogRelayTest, OwnHostNameUnavailable) {
  // The monitor run takes away the name file, and the system's host-name lock is held
  // elsewhere, so the relay's own look-up of the name fails.
  InstallFakeTool(kPathCrmMon).AlsoRemove(kPathHostnameOriginalTmp);
  ChildProcess holder([](ChildProcess::Control &c) {
    if (KVLIBFileLock(0x105, 5) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return 0;
  });
  // The relay may start only once the child holds the lock, or it could win the race and find the
  // name after all.
  ASSERT_TRUE(holder.WaitReady());
  NodeTool().AlsoAnswerLogRequest("");
  EXPECT_EQ(-1, Relay());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to handle HA kovalog."));
  ExpectUntouched();
  // The child returns without unlocking; the end of its process frees the lock.
  holder.Go();
}

TEST_F(LogRelayTest, SecondRelayWaitsForTheLockThenFails) {
  ChildProcess holder([](ChildProcess::Control &c) {
    FILE *lock = nullptr;
    if (HAFileLock(&lock, HA_LOCK_LOG_SEND, 0) != 0) return 1;
    c.Ready();
    c.WaitGo();
    return HAFileUnlock(&lock) == 0 ? 0 : 2;
  });
  ASSERT_TRUE(holder.WaitReady());
  NodeTool().AlsoAnswerLogRequest("");
  EXPECT_EQ(-1, Relay());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to lock"));
  // Ten sleeps of one second belong to the wait for the lock, apart from the eleven spent on a
  // missing answer.
  EXPECT_EQ(std::vector<unsigned>(10, 1u), Sleeps());
  // The request is written only under the lock, so a relay that fails to get it cannot disturb the
  // request of the one that holds it.
  EXPECT_FALSE(Exists(kPathLogRequest));
  EXPECT_THAT(ToolCalls(kPathCrmNode), IsEmpty());
  holder.Go();
  // The holder has to be gone before the next relay, which then passes with nothing else changed.
  EXPECT_EQ(0, holder.Wait());
  EXPECT_EQ(0, Relay());
}

TEST_F(LogRelayTest, KeyThatCannotBeWrittenStopsTheRelay) {
  NodeTool().AlsoAnswerLogRequest("");
  // A newline in the user would split the entry into two lines of the request, so the key/value
  // writer refuses it. By then lock and request file exist, hence the check for cleaning up rather
  // than for untouched files.
  EXPECT_EQ(-1, Relay("Disk full", "ad\nmin"));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to set User=ad\nmin to " + Path(kPathLogRequest)));
  EXPECT_THAT(ToolCalls(kPathCrmNode), IsEmpty());
  ExpectCleanedUp();
}

TEST_F(LogRelayTest, ToolThatCannotRunFailsTheRelay) {
  // No NodeTool() call here, so the sandbox has no node tool to start.
  EXPECT_EQ(-1, Relay());
  EXPECT_THAT(LogMessages(), ::testing::IsSupersetOf({"Failed to send AIS message", "Failed to send ais msg",
                                                      "Failed to send log message information."}));
  // A failed send ends the relay at once; there is no wait for an answer that cannot come.
  EXPECT_THAT(Sleeps(), IsEmpty());
  ExpectCleanedUp();
}

// Only a regular file of ours is an answer: anything else at its name (here a device node)
// is no answer at all, and the relay waits for one until it gives up.
TEST_F(LogRelayTest, AnswerThatIsNotAFileOfOursIsNoAnswer) {
  // Making a device node takes root.
  KOVAHA_REQUIRE_ROOT();
  // The node appears during the tool's run, after the relay has cleared the name of old answers;
  // made earlier, it would test that clearing instead.
  NodeTool().RunShell("mknod '" + Path(kPathLogResponse) + "' c 240 0");
  EXPECT_EQ(-1, Relay());
  EXPECT_TRUE(Logged(LOG_ERR, "Wait for syslog response from remote node timeout"));
  ExpectCleanedUp();
}

TEST_F(LogRelayTest, SendingStepAloneNeedsAFile) {
  // This step has its own convention, 1 for sent and 0 for failed, unlike the 0 and -1 of the
  // whole relay.
  EXPECT_EQ(0, HASendLogMessage(nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, "Fail to send log message."));
  NodeTool();
  WriteFile("/tmp/ha/entry", "User=admin\n");
  EXPECT_EQ(1, HASendLogMessage(Path("/tmp/ha/entry").c_str()));
  // The step itself puts the tag line in front of the file's content, in place.
  EXPECT_EQ("LOGREQ  \nUser=admin\n", ReadFile("/tmp/ha/entry"));
}

}  // namespace
}  // namespace kovaha::test
