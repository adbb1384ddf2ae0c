// SPDX-License-Identifier: LGPL-2.1-or-later
// The peer message transport: what the node tool is given, and the file-mode rewrite.
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "kovacore.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "peer/peer_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kovaha::test {
namespace {

class AisMessageTest : public PeerTest {
 protected:
  // A file for file mode at a fixed path under /tmp/ha/, with the given content.
  std::string RequestFile(const std::string &content, const std::string &fixed = "/tmp/ha/req") {
    WriteFile(fixed, content, 0644);
    return Path(fixed);
  }
};

struct DirectCase {
  const char *name;
  std::string msg;
  unsigned int len;
  std::string text;  // what the tool receives
};

TEST_F(AisMessageTest, DirectModeHandsTheToolTheCutText) {
  const DirectCase cases[] = {
      {"tag alone", "SYNCMD01", 8, "SYNCMD01"},
      {"2000 bytes reach as 1023", std::string(2000, 'x'), 2000, std::string(1023, 'x')},
      {"a NUL ends the text", std::string("ABCDE\0GH", 8), 8, "ABCDE"},
      {"len counts, no NUL needed", "LONGER", 3, "LON"},
  };
  NodeTool();
  for (const DirectCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearToolCalls();
    std::string msg = c.msg;
    EXPECT_EQ(0, SendAisMsg(msg.data(), c.len, nullptr));
    EXPECT_THAT(SentTexts(), ElementsAre(c.text));
  }
}

TEST_F(AisMessageTest, NullMessageOrZeroLengthRunsNothing) {
  NodeTool();
  const std::string file = RequestFile("HostName=nodeA\n");
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(-1, SendAisMsg(nullptr, 8, nullptr));
  EXPECT_EQ(-1, SendAisMsg(msg, 0, nullptr));
  EXPECT_EQ(-1, SendAisMsg(msg, 0, file.c_str()));
  EXPECT_EQ(3, LogCount(LOG_ERR, strerror(EINVAL)));
  EXPECT_EQ(3u, Logs().size());
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_EQ("HostName=nodeA\n", ReadFile("/tmp/ha/req"));
}

TEST_F(AisMessageTest, EmptyPeerNameIsPassedOn) {
  WriteHaConf({{"host0", "nodeA"}, {"host1", ""}});
  NodeTool();
  char msg[] = "SYNCMD01";
  EXPECT_EQ(0, SendAisMsg(msg, 8, nullptr));
  EXPECT_THAT(SentTexts(""), ElementsAre("SYNCMD01"));
}

TEST_F(AisMessageTest, UnreadablePeerNameRunsNothing) {
  Remove(kPathHaConf);
  NodeTool();
  char msg[] = "SYNCMD01";
  EXPECT_EQ(-1, SendAisMsg(msg, 8, nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to get remote host"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

// The peer's name is only the node tool's argument: what would make it an option or
// another argument is refused; what matters only in XML or an XPath passes unchanged.
TEST_F(AisMessageTest, APeerNameIsRefusedOnlyWhereItWouldChangeTheArgument) {
  NodeTool();
  char msg[] = "SYNCMD01";
  const struct {
    const char *name;
    bool refused;
  } cases[] = {
      {"-evil", true},   {"--evil", true},  {"evil\tx", true}, {"evil\x7f", true}, {"evil\"]|//*[\"", false},
      {"evil'x", false}, {"evil<x", false}, {"evil>x", false}, {"evil&x", false},  {"node-a.example", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteHaConf({{"host0", "nodeA"}, {"host1", c.name}});
    Remove(kPathHaConfCache);
    ClearLogs();
    ClearToolCalls();
    if (c.refused) {
      EXPECT_EQ(-1, SendAisMsg(msg, 8, nullptr));
      EXPECT_THAT(LogMessages(), ElementsAre(strerror(EINVAL), "Failed to get remote host"));
      EXPECT_THAT(ToolCalls(), IsEmpty());
    } else {
      EXPECT_EQ(0, SendAisMsg(msg, 8, nullptr));
      EXPECT_THAT(SentTexts(c.name), ElementsAre("SYNCMD01"));
    }
  }
}

TEST_F(AisMessageTest, OnlyAToolThatCannotRunIsAFailure) {
  char msg[] = "SYNCMD01";
  NodeTool().Reply("", 1).Die(SIGKILL);
  EXPECT_EQ(0, SendAisMsg(msg, 8, nullptr));
  EXPECT_EQ(0, SendAisMsg(msg, 8, nullptr));
  EXPECT_EQ(2u, ToolCalls().size());
  EXPECT_TRUE(NotLogged("Failed to send AIS message"));

  Remove(kPathCrmNode);
  EXPECT_EQ(-1, SendAisMsg(msg, 8, nullptr));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to send AIS message"));
  // The rewrite comes first, so in file mode the file keeps its new line.
  const std::string file = RequestFile("User=admin\n");
  EXPECT_EQ(-1, SendAisMsg(msg, 8, file.c_str()));
  EXPECT_EQ("SYNCMD01\nUser=admin\n", ReadFile("/tmp/ha/req"));
}

struct FileCase {
  const char *name;
  std::string before;
  std::string after;
};

TEST_F(AisMessageTest, FileModePutsTheMessageOnANewFirstLine) {
  const FileCase cases[] = {
      {"entry", "HostName=nodeA\nUser=admin\n", "LOGREQ  \nHostName=nodeA\nUser=admin\n"},
      {"empty file", "", "LOGREQ  \n"},
      {"last line without newline", "a\nlast", "LOGREQ  \na\nlast"},
      {"bytes kept as they are", std::string("a\0b\r\n\n", 6), std::string("LOGREQ  \na\0b\r\n\n", 15)},
  };
  NodeTool().CaptureArgFile(4);
  for (const FileCase &c : cases) {
    SCOPED_TRACE(c.name);
    ClearToolCalls();
    const std::string file = RequestFile(c.before);
    char msg[] = "LOGREQ  ";
    EXPECT_EQ(0, SendAisMsg(msg, 8, file.c_str()));
    EXPECT_THAT(SentTexts(), ElementsAre("-fIlE-:" + file));
    EXPECT_EQ(c.after, ReadFile("/tmp/ha/req"));
    // The tool runs after the rewrite, and the file is the former temporary one.
    EXPECT_EQ(c.after, ToolCalls()[0].files[file]);
    EXPECT_EQ(0600, FileMode("/tmp/ha/req"));
    EXPECT_THAT(ListDir("/tmp/ha"), ElementsAre("req"));
  }
}

TEST_F(AisMessageTest, FileModeTwiceStacksTwoHeaders) {
  NodeTool();
  const std::string file = RequestFile("Event=x\n");
  char first[] = "LOGREQ  ";
  char second[] = "SECOND  ";
  EXPECT_EQ(0, SendAisMsg(first, 8, file.c_str()));
  EXPECT_EQ(0, SendAisMsg(second, 8, file.c_str()));
  EXPECT_EQ("SECOND  \nLOGREQ  \nEvent=x\n", ReadFile("/tmp/ha/req"));
}

TEST_F(AisMessageTest, FileReferenceIsCutToAFullText) {
  // A path of exactly 1020 characters, in folders short enough for the file system.
  std::string dir = "/tmp/ha";
  while (Path(dir).size() + 201 < 1020 - 10) dir += "/" + std::string(200, 'd');
  const std::string fixed = dir + "/" + std::string(1020 - Path(dir).size() - 1, 'f');
  ASSERT_EQ(1020u, Path(fixed).size());
  MakeDir(dir);
  const std::string file = RequestFile("k=v\n", fixed);
  NodeTool();
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(0, SendAisMsg(msg, 8, file.c_str()));
  EXPECT_THAT(SentTexts(), ElementsAre(("-fIlE-:" + file).substr(0, 1023)));
  EXPECT_EQ("LOGREQ  \nk=v\n", ReadFile(fixed));
}

TEST_F(AisMessageTest, MissingFileFailsSilently) {
  NodeTool();
  KVLIBErrSetEx(0x1234, "test", 1);
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(-1, SendAisMsg(msg, 8, Path("/tmp/ha/none").c_str()));
  EXPECT_THAT(Logs(), IsEmpty());
  EXPECT_EQ(0x1234, KVLIBErrGet());
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_FALSE(Exists("/tmp/ha/none"));
}

// A failed rewrite records its cause, runs nothing, and leaves the file and its folder as
// they were.
TEST_F(AisMessageTest, NoTemporaryFileNextToANameTooLongForOne) {
  NodeTool();
  const std::string name = std::string(250, 'n');  // room for the name, not for ".XXXXXX"
  const std::string file = RequestFile("k=v\n", "/tmp/ha/" + name);
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(-1, SendAisMsg(msg, 8, file.c_str()));
  EXPECT_EQ(ERR_OPEN_FAILED, KVLIBErrGet());
  EXPECT_EQ("k=v\n", ReadFile("/tmp/ha/" + name));
  EXPECT_THAT(ListDir("/tmp/ha"), ElementsAre(name));
  EXPECT_THAT(ToolCalls(), IsEmpty());
  EXPECT_THAT(Logs(), IsEmpty());
}

TEST_F(AisMessageTest, UnreadableFileIsLeftAsItWas) {
  NodeTool();
  MakeDir("/tmp/ha/req");  // opens for reading, but no line can be read
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(-1, SendAisMsg(msg, 8, Path("/tmp/ha/req").c_str()));
  EXPECT_EQ(ERR_WRITE_FAILED, KVLIBErrGet());
  EXPECT_THAT(ListDir("/tmp/ha"), ElementsAre("req"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

TEST_F(AisMessageTest, FailedWriteIsLeftAsItWas) {
  NodeTool();
  const std::string before(8192, 'x');
  const std::string file = RequestFile(before);
  // A file-size limit makes the copy fail part way, in a process of its own.
  ChildProcess child([&file](ChildProcess::Control &) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    char msg[] = "LOGREQ  ";
    if (SendAisMsg(msg, 8, file.c_str()) != -1) return 3;
    return KVLIBErrGet() == ERR_WRITE_FAILED ? 0 : 4;
  });
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ(before, ReadFile("/tmp/ha/req"));
  EXPECT_THAT(ListDir("/tmp/ha"), ElementsAre("req"));
  EXPECT_THAT(ToolCalls(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
