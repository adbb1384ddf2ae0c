// SPDX-License-Identifier: LGPL-2.1-or-later
// The configuration cache and ha.conf stay one truth: against writers that come in between
// a reader's look at ha.conf and its fill, against each other, and when the cache's folder
// is full.
//
// This executable defines the platform's single-key reader and writer (symbol
// interposition: the library's calls land here) and hands each call on to the stand-in; a
// test can have another call run right after one of them, at exactly the moment a
// concurrent process could come in.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_paths.h"
#include "conf/conf_helpers.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"

namespace {

// What runs once, right after the next call of the platform function on ha.conf for the key;
// and how long every read of ha.conf then pauses, as a process that loses the processor
// right there would.
struct Interleave {
  std::string key;
  std::function<void()> afterRead;
  std::function<void()> afterWrite;
  long pauseAfterReadNs = 0;
  int failingReads = 0;  // how many of the next reads of ha.conf fail with EIO
};
Interleave interleave;

bool IsHaConf(const char *file) {
  const std::string path = file;
  const std::string tail = kovaha::kPathHaConf;
  return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

// Takes the hook for a call on ha.conf and key, so that it runs once.
std::function<void()> Take(std::function<void()> &hook, const char *file, const char *key) {
  if (!hook || !IsHaConf(file) || interleave.key != key) return nullptr;
  return std::exchange(hook, nullptr);
}

template <typename Fn>
Fn Next(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int KVLIBFileGetKeyValue(const char *file, const char *key, char *buf, int size, int flags) {
  if (interleave.failingReads > 0 && IsHaConf(file)) {
    --interleave.failingReads;
    errno = EIO;
    return -1;
  }
  const int r =
      Next<int (*)(const char *, const char *, char *, int, int)>("KVLIBFileGetKeyValue")(file, key, buf, size, flags);
  if (auto hook = Take(interleave.afterRead, file, key)) hook();
  if (interleave.pauseAfterReadNs > 0 && IsHaConf(file)) {
    const struct timespec pause = {0, interleave.pauseAfterReadNs};
    nanosleep(&pause, nullptr);
  }
  return r;
}

extern "C" int KVLIBFileSetKeyValue(const char *file, const char *key, const char *value, const char *format) {
  const int r = Next<int (*)(const char *, const char *, const char *, const char *)>("KVLIBFileSetKeyValue")(
      file, key, value, format);
  if (auto hook = Take(interleave.afterWrite, file, key)) hook();
  return r;
}

namespace kovaha::test {
namespace {

constexpr char kKey[] = "ha_gateway";

class ConfCacheStoreTest : public SandboxTest {
 protected:
  void TearDown() override {
    interleave = {};
    SandboxTest::TearDown();
  }
  static std::string Get() {
    char buf[1024] = {0};
    return KOVAHAGetConf(HA_CONF_GATEWAY, 0, buf, sizeof buf) == 0 ? std::string(buf) : "<failed>";
  }
  std::string Cached() const { return KeyValue(Path(kPathHaConfCache), kKey); }
  std::string Stored() const { return KeyValue(Path(kPathHaConf), kKey); }
};

// Each row: another call comes in at the worst moment of the first one; afterwards the
// cache holds what ha.conf holds, so every later read gives ha.conf's value.
TEST_F(ConfCacheStoreTest, AWriterComingInBetweenLeavesTheCacheAgreeingWithHaConf) {
  const struct {
    const char *what;
    std::function<void()> arm;   // sets the hook
    std::function<int()> first;  // the call that is come in on
  } cases[] = {
      {"a write between a miss's read of ha.conf and its fill",
       [] { interleave.afterRead = [] { KOVAHASetConf(HA_CONF_GATEWAY, 0, "new"); }; },
       [] {
         char buf[1024];
         return KOVAHAGetConf(HA_CONF_GATEWAY, 0, buf, sizeof buf);
       }},
      {"a write between another write's ha.conf and its cache",
       [] { interleave.afterWrite = [] { KOVAHASetConf(HA_CONF_GATEWAY, 0, "new"); }; },
       [] { return KOVAHASetConf(HA_CONF_GATEWAY, 0, "older"); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Remove(kPathHaConfCache);
    WriteHaConf({{"host0", "nodeA"}, {kKey, "old"}});
    interleave = {kKey, nullptr, nullptr};
    c.arm();
    EXPECT_EQ(0, c.first());
    EXPECT_FALSE(interleave.afterRead || interleave.afterWrite) << "the other call never came in";
    EXPECT_EQ("new", Stored());
    EXPECT_EQ("new", Cached());
    EXPECT_EQ("new", Get());
  }
}

// A reader's fill goes into the cache after another writer changed the key; the re-check
// that would see the change cannot read ha.conf. "Could not read" is no agreement: the old
// value does not stay in the cache, and reads give the new one.
TEST_F(ConfCacheStoreTest, AFailedReadOfTheRecheckLeavesNoOldValueInTheCache) {
  WriteHaConf({{"host0", "nodeA"}, {kKey, "old"}});
  interleave = {kKey, nullptr, nullptr};
  interleave.afterRead = [] {
    KOVAHASetConf(HA_CONF_GATEWAY, 0, "new");
    interleave.failingReads = 1;
  };
  char buf[1024] = {0};
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_GATEWAY, 0, buf, sizeof buf));
  EXPECT_EQ(0, interleave.failingReads) << "the re-check never read ha.conf";
  EXPECT_NE("old", Cached());
  EXPECT_EQ("new", Get());
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to read " + Path(kPathHaConf) + ": " + strerror(EIO)));
}

// A caller that is not root cannot update or remove the cache root made, which every
// reader takes: its write is refused before ha.conf changes, so the two stay one.
TEST_F(ConfCacheStoreTest, AWriteThatCannotFollowIntoRootsCacheChangesNothing) {
  KOVAHA_REQUIRE_ROOT();
  WriteHaConf({{"host0", "nodeA"}, {kKey, "old"}});
  ASSERT_EQ("old", Get());  // now in root's cache
  // ha.conf and its folder are the other user's to write; the cache is not.
  ASSERT_EQ(0, chmod(Root().c_str(), 0755));
  ASSERT_TRUE(GiveToNobody(Path("/usr/kova/kovaha/etc")));
  ASSERT_TRUE(GiveToNobody(Path(kPathHaConf)));
  ChildProcess other([](ChildProcess::Control &) {
    const struct passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 99;
    return KOVAHASetConf(HA_CONF_GATEWAY, 0, "new") == -1 ? 0 : 1;
  });
  EXPECT_EQ(0, other.Wait());
  EXPECT_EQ("old", Stored());
  EXPECT_EQ("old", Get());
}

// Runs body in a child with a mount namespace of its own, where a tmpfs of size bytes
// (mode 1777) lies over each fixed folder given: the machine's mounts are never touched.
// The child's exit status: what body returns, or 99 when the mounts could not be had.
int WithTmpfsOver(const std::vector<std::string> &folders, const char *size, const std::function<int()> &body) {
  ChildProcess child([&](ChildProcess::Control &) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 99;
    const std::string options = std::string("mode=1777,size=") + size;
    for (const std::string &folder : folders)
      if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return 99;
    return body();
  });
  return child.Wait();
}

// Many rounds of a reader that misses the cache while a writer sets a new value: in none
// may the cache end up holding the old value, which it would then give for good. The
// reader pauses after its read of ha.conf a little longer each round, so that the rounds
// sweep its fill across the writer's two writes. On tmpfs (as root) the writes are quick
// enough for the race to be met often.
TEST_F(ConfCacheStoreTest, NoRoundOfAConcurrentReaderAndWriterLeavesAnOldValue) {
  constexpr int kRounds = 3000;
  constexpr int kDelaySteps = 50;
  constexpr long kDelayStepNs = 4000;
  auto race = [&]() -> int {
    int round = 0;
    ChildProcess reader([&](ChildProcess::Control &c) {
      for (int i = 0; c.WaitGo(); ++i) {
        interleave.pauseAfterReadNs = (i % kDelaySteps) * kDelayStepNs;
        Get();
        c.Ready();
      }
      return 0;
    });
    ChildProcess writer([&](ChildProcess::Control &c) {
      for (int i = 0; c.WaitGo(); ++i) {
        KOVAHASetConf(HA_CONF_GATEWAY, 0, ("new" + std::to_string(i)).c_str());
        c.Ready();
      }
      return 0;
    });
    int stale = 0;
    for (; round < kRounds; ++round) {
      WriteHaConf({{"host0", "nodeA"}, {kKey, "old"}});
      unlink(Path(kPathHaConfCache).c_str());
      reader.Go();
      writer.Go();
      if (!reader.WaitReady() || !writer.WaitReady()) return 98;
      stale += Get() != "new" + std::to_string(round);
    }
    printf("%d rounds, %d left the cache with the old value\n", kRounds, stale);
    return stale == 0 ? 0 : 1;
  };
  MakeDir("/usr/kova/kovaha/etc");
  if (geteuid() == 0) {
    EXPECT_EQ(0, WithTmpfsOver({Path("/tmp"), Path("/usr/kova/kovaha/etc")}, "16m", race));
  } else {
    EXPECT_EQ(0, race());
  }
}

// A cache that cannot take a new value (its folder full) is removed: ha.conf holds the new
// value, the call says so, and reads give it, now and once there is room again. A read
// whose fill fails leaves the cache as it was: it held nothing for that key.
TEST_F(ConfCacheStoreTest, ACacheThatCannotBeWrittenIsRemovedAndReadsFallBackToHaConf) {
  KOVAHA_REQUIRE_ROOT();
  WriteHaConf({{"host0", "nodeA"}, {kKey, "old"}, {"ha_model", "edited"}, {"ha_unique", "u1"}});
  const std::string filler = Path("/tmp/filler");
  const int status = WithTmpfsOver({Path("/tmp")}, "64k", [&] {
    WriteFile(kPathHaConfCache, "ha_model=\"cached\"\n", 0644);  // as after a whole-record write
    if (Get() != "old" || Cached() != "old") return 2;
    // Fill the folder to the last byte.
    UniqueFd fd(open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string block(4096, 'f');
    while (fd.valid() && write(fd.get(), block.data(), block.size()) > 0) {
    }
    while (fd.valid() && write(fd.get(), "f", 1) > 0) {
    }
    char unique[64] = {0};
    if (KOVAHAGetConf(HA_CONF_UNIQUE, 0, unique, sizeof unique) != 0 || strcmp(unique, "u1") != 0) return 8;
    if (KeyValue(Path(kPathHaConfCache), "ha_model") != "cached") return 9;
    if (KOVAHASetConf(HA_CONF_GATEWAY, 0, "new") != 0) return 3;
    if (Stored() != "new") return 4;
    if (Get() != "new") return 5;
    unlink(filler.c_str());
    if (Get() != "new") return 6;
    if (Get() != "new" || Cached() != "new") return 7;
    return 0;
  });
  if (status == 99) GTEST_SKIP() << "no mount namespace of our own";
  EXPECT_EQ(0, status) << "2 no cache to begin with, 3 the write reported as failed, 4 ha.conf not written, "
                          "5 the old value read while full, 6 after, 7 the cache not refilled, 8 a read failed while "
                          "full, 9 that read's failed fill took the cache with it";
}

// Writers of different keys at once, each setting its own key again and again: no write
// may undo another's, in ha.conf or in the cache, so every key ends with its writer's last
// value, as read back from both.
TEST_F(ConfCacheStoreTest, ConcurrentWritersOfDifferentKeysLoseNoWrite) {
  // One cached key of ha.conf for each writer (host0 names the node, and the corosync key
  // is never cached).
  const std::pair<HA_CONF_TYPE, const char *> keys[] = {
      {HA_CONF_DRBD_IF, "drbd_if"},
      {HA_CONF_DRBD_IF_ORIGIN, "drbd_if_origin"},
      {HA_CONF_DRBD_IP0, "drbd_ip0"},
      {HA_CONF_DRBD_IP1, "drbd_ip1"},
      {HA_CONF_DRBD_NETMASK, "drbd_netmask"},
      {HA_CONF_DRBD_BOND_MODE_ORIGIN, "drbd_bond_mode_origin"},
      {HA_CONF_DRBD_MTU_ORIGIN, "drbd_mtu_origin"},
      {HA_CONF_HOST1, "host1"},
      {HA_CONF_IP0, "ip0"},
      {HA_CONF_IP1, "ip1"},
      {HA_CONF_SN, "ha_sn"},
      {HA_CONF_SN_CUSTOM, "ha_sn_custom"},
      {HA_CONF_MODEL, "ha_model"},
      {HA_CONF_UNIQUE, "ha_unique"},
      {HA_CONF_HOSTNAME, "ha_hostname"},
      {HA_CONF_GATEWAY, "ha_gateway"},
  };
  constexpr int kWritesEach = 50;
  auto value = [](size_t writer, int write) { return "v" + std::to_string(writer) + "-" + std::to_string(write); };
  WriteHaConf({{"host0", "nodeA"}});
  int barrier[2];
  ASSERT_EQ(0, pipe(barrier));
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (size_t w = 0; w < std::size(keys); ++w) {
    writers.push_back(std::make_unique<ChildProcess>([&, w](ChildProcess::Control &) {
      close(barrier[1]);
      char byte;
      if (read(barrier[0], &byte, 1) != 0) return 100;  // EOF once every writer is in place
      for (int k = 0; k < kWritesEach; ++k)
        if (KOVAHASetConf(keys[w].first, 0, value(w, k).c_str()) != 0) return 1;
      return 0;
    }));
  }
  close(barrier[0]);
  close(barrier[1]);  // all start at once
  for (auto &writer : writers) EXPECT_EQ(0, writer->Wait());
  for (size_t w = 0; w < std::size(keys); ++w) {
    SCOPED_TRACE(keys[w].second);
    const std::string last = value(w, kWritesEach - 1);
    EXPECT_EQ(last, KeyValue(Path(kPathHaConf), keys[w].second));
    // A writer that changes a cached value removes the cache first (a crash between the two
    // writes must not leave it giving the old one), so a key may be gone from it: never old.
    EXPECT_THAT(KeyValue(Path(kPathHaConfCache), keys[w].second), ::testing::AnyOf(last, "<none>"));
    char buf[1024] = {0};
    EXPECT_EQ(0, KOVAHAGetConf(keys[w].first, 0, buf, sizeof buf));
    EXPECT_EQ(last, buf);
  }
}

}  // namespace
}  // namespace kovaha::test
