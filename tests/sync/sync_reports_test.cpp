// SPDX-License-Identifier: LGPL-2.1-or-later
// Status and event reports against the fake sync daemon: how record lines become records,
// that records are only ever added, and that every conversation ends without a lock file.
//
// The test executable replaces operator new so that one test can make storing a record run
// out of memory.
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "base/trust_helpers.h"
#include "fakes/lsyncd/fake_lsyncd.h"
#include "harness/harness.h"
#include "kovaha_sync.h"

namespace {

size_t g_failAllocationsFrom = 0;  // 0: never fail; else fail requests of at least this size

}  // namespace

// Found by argument-dependent lookup, so beside LsyncdEvent in the global namespace.
static bool operator==(const LsyncdEvent &a, const LsyncdEvent &b) { return a.key == b.key && a.value == b.value; }
static void PrintTo(const LsyncdEvent &e, std::ostream *os) { *os << '{' << e.key << " | " << e.value << '}'; }

// Replaced to make allocations fail on demand. Every form that frees with one of these
// deletes allocates here too (the array and nothrow forms among them): a sanitizer's own
// nothrow new, say, freed by this free would be an allocation-deallocation mismatch.
// g++ inlines these into callers and then takes the malloc/free pair for a mismatch with
// new/delete; it is the same pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(size_t size) {
  if (g_failAllocationsFrom != 0 && size >= g_failAllocationsFrom) throw std::bad_alloc();
  if (void *p = malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

LsyncdEvent Event(const std::string &key, const std::string &value) { return LsyncdEvent{key, value}; }

class SyncReportsTest : public SandboxTest {
 protected:
  void TearDown() override {
    g_failAllocationsFrom = 0;
    EXPECT_FALSE(Exists(kPathLsyncdClientLock)) << "a conversation left its lock file";
    SandboxTest::TearDown();
  }
};

TEST_F(SyncReportsTest, StatusHoldsTruthValuesAndErrorDescriptions) {
  FakeLsyncd daemon(Root());
  daemon.Reply()
      .Line("8")
      .Line("running:true")
      .Line("synced:True")
      .Line("paused:yes")
      .Line("error desc:disk full: /share")
      .Line("a line without a colon")
      .Line("flapping:true")
      .Line("flapping:TRUE")
      .Line("error desc:second")
      .Close();
  daemon.Start();
  LsyncdStatus status;
  status.states["earlier"] = true;
  status.errorDescs.push_back("earlier");

  EXPECT_EQ(0, HASystemSyncGetStatus(status));
  EXPECT_THAT(status.states, ElementsAre(Pair("earlier", true), Pair("flapping", false), Pair("paused", false),
                                         Pair("running", true), Pair("synced", false)));
  EXPECT_THAT(status.errorDescs, ElementsAre("earlier", "disk full: /share", "second"));
  EXPECT_EQ(std::vector<int>{SYNC_CMD_STATUS}, daemon.WaitForCommands(1));
}

TEST_F(SyncReportsTest, RepeatedStatusItemKeepsItsLastValue) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("4").Line("a:true").Line("a:false").Line("b:false").Line("b:true");
  daemon.Start();
  LsyncdStatus status;
  EXPECT_EQ(0, HASystemSyncGetStatus(status));
  EXPECT_THAT(status.states, ElementsAre(Pair("a", false), Pair("b", true)));
  EXPECT_TRUE(status.errorDescs.empty());
}

// An event is its line split at the first colon; a line without one is skipped but
// counted, so the reply ends where the count says.
TEST_F(SyncReportsTest, EventsAreSplitAtTheFirstColonAndAppended) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("4").Line("modify:/etc/a:b").Line(":no key").Line("no colon at all").Line("delete:").Close();
  daemon.Start();
  std::vector<LsyncdEvent> events = {Event("earlier", "event")};

  EXPECT_EQ(0, HASystemSyncGetEvents(events));
  EXPECT_THAT(events, ElementsAre(Event("earlier", "event"), Event("modify", "/etc/a:b"), Event("", "no key"),
                                  Event("delete", "")));
}

TEST_F(SyncReportsTest, EachRequestSendsItsCommandByte) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("1").Line("a:1");
  daemon.Reply().Line("1").Line("b:2");
  daemon.Reply().Line("1").Line("c:3");
  daemon.Start();
  std::vector<LsyncdEvent> events;
  EXPECT_EQ(0, HASystemSyncGetEvents(events));
  daemon.WaitForCommands(1);
  EXPECT_EQ(0, HASystemSyncGetAbondonedEvents(events));
  daemon.WaitForCommands(2);
  EXPECT_EQ(0, HASystemSyncGetComm(events, 0x100 | SYNC_CMD_EVENTS));  // only the low 8 bits go out
  EXPECT_THAT(events, ElementsAre(Event("a", "1"), Event("b", "2"), Event("c", "3")));
  EXPECT_EQ((std::vector<int>{SYNC_CMD_EVENTS, SYNC_CMD_ABANDONED_EVENTS, SYNC_CMD_EVENTS}), daemon.WaitForCommands(3));
}

TEST_F(SyncReportsTest, CountOfZeroOrWithoutDigitsAddsNothing) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("0").Line("ignored:1");
  daemon.Reply().Line("none").Line("ignored:2");
  daemon.Start();
  std::vector<LsyncdEvent> events;
  LsyncdStatus status;
  EXPECT_EQ(0, HASystemSyncGetEvents(events));
  daemon.WaitForCommands(1);
  EXPECT_EQ(0, HASystemSyncGetStatus(status));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(status.states.empty());
}

// A reply that ends before its count, or a negative count that reads on until the reply
// ends: the read's code is the result and what came before it stays.
TEST_F(SyncReportsTest, ReplyEndingEarlyKeepsTheRecordsBeforeIt) {
  struct Case {
    const char *count;
    bool closed;  // the daemon closes its end after the lines, else keeps it open
    int result;
  };
  const Case cases[] = {
      {"3", true, SYNC_ERR_EOF},
      {"-1", true, SYNC_ERR_EOF},
      {"-1", false, SYNC_ERR_STALLED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.count) + (c.closed ? ", closed" : ", kept open"));
    FakeLsyncd daemon(Root());
    auto &reply = daemon.Reply().Line(c.count).Line("a:1").Line("error desc:b");
    if (!c.closed) reply.Keep();
    daemon.Start();
    std::vector<LsyncdEvent> events;
    EXPECT_EQ(c.result, HASystemSyncGetEvents(events));
    EXPECT_THAT(events, ElementsAre(Event("a", "1"), Event("error desc", "b")));
    EXPECT_FALSE(Exists(kPathLsyncdClientLock));
  }
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("3").Line("a:true").Line("error desc:b").Close();
  daemon.Start();
  LsyncdStatus status;
  EXPECT_EQ(SYNC_ERR_EOF, HASystemSyncGetStatus(status));
  EXPECT_THAT(status.states, ElementsAre(Pair("a", true)));
  EXPECT_THAT(status.errorDescs, ElementsAre("b"));
}

TEST_F(SyncReportsTest, FailureBeforeTheCountLineLeavesTheRecordsAlone) {
  std::vector<LsyncdEvent> events = {Event("earlier", "event")};
  LsyncdStatus status;
  status.states["earlier"] = true;
  EXPECT_EQ(SYNC_ERR_NOT_RUNNING, HASystemSyncGetEvents(events));
  EXPECT_EQ(SYNC_ERR_NOT_RUNNING, HASystemSyncGetStatus(status));
  EXPECT_THAT(events, ElementsAre(Event("earlier", "event")));
  EXPECT_THAT(status.states, ElementsAre(Pair("earlier", true)));

  FakeLsyncd daemon(Root());
  daemon.Reply().Wait(3000).Line("1").Line("late:1");
  daemon.Start();
  EXPECT_EQ(SYNC_ERR_TIMEOUT, HASystemSyncGetEvents(events));
  EXPECT_EQ(1u, events.size());
}

// Running out of memory while storing a record ends the conversation like any failure:
// no exception reaches the caller, the lock file is gone (checked in TearDown).
TEST_F(SyncReportsTest, OutOfMemoryWhileStoringIsMinusOne) {
  FakeLsyncd daemon(Root());
  daemon.Reply().Line("2").Line("a:1").Line("b:2");
  daemon.Start();
  std::vector<LsyncdEvent> events(1000);
  events.shrink_to_fit();  // the next event needs a bigger block
  g_failAllocationsFrom = 1000 * sizeof(LsyncdEvent);
  EXPECT_EQ(-1, HASystemSyncGetEvents(events));
  g_failAllocationsFrom = 0;
  EXPECT_EQ(1000u, events.size());
}

// A reply that never ends (a count of -1, or one far above any real list, and records for
// ever) is cut at the record cap or the channel's wait limit, whichever comes first, as a
// stalled reply; what came before stays.
TEST_F(SyncReportsTest, AReplyWithoutEndIsCutAtTheRecordCapOrTheWaitLimit) {
  for (const char *count : {"-1", "1000000"}) {
    SCOPED_TRACE(count);
    FakeLsyncd daemon(Root());
    daemon.Reply().Line(count).Stream("event:value");
    daemon.Start();
    const int status = WithinSeconds(30, [] {
      std::vector<LsyncdEvent> events;
      const int rc = HASystemSyncGetEvents(events);
      // 65536: the most records the library takes from one reply.
      if (events.size() > 65536u || events.empty()) return 1;
      return rc == SYNC_ERR_STALLED ? 0 : 2;
    });
    EXPECT_EQ(0, status);
    daemon.Stop();
    Remove(kPathLsyncdClientLock);  // the child's conversation ended; a killed one leaves it
  }
}

}  // namespace
}  // namespace kovaha::test
