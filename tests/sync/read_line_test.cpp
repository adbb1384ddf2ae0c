// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading reply lines: the would-block budget of a line, its end, long lines.
//
// The test executable defines usleep, so it can count the channel's 100-microsecond waits
// and let bytes "arrive" after a given wait: the budget is tested by counting, not timing.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "base/unique_fd.h"
#include "harness/harness.h"
#include "kovaha_sync.h"

namespace {

int g_waits = 0;
std::function<void(int)> g_afterWait;  // called with the number of the wait just made

}  // namespace

extern "C" int usleep(useconds_t us) {
  struct timespec ts = {0, static_cast<long>(us) * 1000L};
  nanosleep(&ts, nullptr);
  ++g_waits;
  if (g_afterWait) g_afterWait(g_waits);
  return 0;
}

namespace kovaha::test {
namespace {

class ReadLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
    read_.reset(fds[0]);
    write_.reset(fds[1]);
    ASSERT_EQ(0, fcntl(read_.get(), F_SETFL, O_NONBLOCK));
    g_waits = 0;
    g_afterWait = nullptr;
  }
  void TearDown() override { g_afterWait = nullptr; }

  void Put(const std::string &bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(write_.get(), bytes.data(), bytes.size()));
  }

  kovaha::UniqueFd read_, write_;
};

TEST_F(ReadLineTest, ReadsOneLineWithoutItsNewline) {
  Put("key:value\nnext\n");
  char buf[256];
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_STREQ("key:value", buf);
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_STREQ("next", buf);
  EXPECT_EQ(0, g_waits);
}

// The would-block reads of one line are counted over the whole line: bytes arriving in
// between do not reset the count, and the 50th ends the read.
TEST_F(ReadLineTest, OneLineToleratesFortyNineWouldBlockReadsInAll) {
  struct Case {
    const char *name;
    std::map<int, std::string> arrivals;  // after wait N these bytes arrive
    int result;
    int waits;
  };
  const Case cases[] = {
      {"nothing arrives", {}, SYNC_ERR_STALLED, 50},
      {"line completes at the 49th wait", {{30, "b"}, {49, "c\n"}}, 0, 49},
      {"a byte at the 30th wait does not reset the count", {{30, "b"}}, SYNC_ERR_STALLED, 50},
      {"line would complete only at the 50th wait", {{30, "b"}, {50, "c\n"}}, SYNC_ERR_STALLED, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Put("a");
    g_afterWait = [&](int wait) {
      auto it = c.arrivals.find(wait);
      if (it != c.arrivals.end()) Put(it->second);
    };
    char buf[256] = {0};
    EXPECT_EQ(c.result, ReadLine(read_.get(), buf, sizeof buf));
    EXPECT_EQ(c.waits, g_waits);
    if (c.result == 0) {
      EXPECT_STREQ("abc", buf);
    }
  }
}

TEST_F(ReadLineTest, EndOfDataOrAFailedReadIsMinusNine) {
  char buf[256];
  Put("partial");
  write_.reset();
  EXPECT_EQ(SYNC_ERR_EOF, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_EQ(SYNC_ERR_EOF, ReadLine(read_.get(), buf, sizeof buf));  // nothing left at all
  EXPECT_EQ(SYNC_ERR_EOF, ReadLine(-1, buf, sizeof buf));
  EXPECT_EQ(0, g_waits);
}

TEST_F(ReadLineTest, LineLongerThanTheCallersBufferIsCutAndTheNextLineIsIntact) {
  Put("abcdef\nnext\n");
  char buf[4];
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_STREQ("abc", buf);
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_STREQ("nex", buf);
}

// A reply line holds at most 255 bytes: a longer one keeps its first 255 and the rest is
// dropped up to its newline, so the following line is read whole.
TEST_F(ReadLineTest, LineBeyondTheLineLimitKeepsItsFirst255Bytes) {
  const std::string exact(255, 'e');
  Put(exact + "\n" + std::string(255, 'x') + std::string(45, 'y') + "\nk:v\n");
  char buf[512];
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_EQ(exact, buf);
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_EQ(std::string(255, 'x'), buf);
  ASSERT_EQ(0, ReadLine(read_.get(), buf, sizeof buf));
  EXPECT_STREQ("k:v", buf);
}

}  // namespace
}  // namespace kovaha::test
