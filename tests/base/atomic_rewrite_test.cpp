// SPDX-License-Identifier: LGPL-2.1-or-later
// Durable rewrites: every file the library or the stand-in replaces through a temporary
// file is synced before the rename and its directory after it, whichever writer it is; a
// sync that fails leaves the original as it was and nothing beside it.
//
// This executable interposes fsync, fdatasync and rename (as the harness does syslog and
// sleep) and records each call on a file in the sandbox, with the file's size at the time
// of a sync, so that the order of the calls and the synced content can be checked.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"
#include "harness/harness.h"
#include "kovacore.h"
#include "kovaha_conf.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_state.h"
#include "kovaha_sync.h"

namespace kovaha::test {
namespace {

struct SyncEvent {
  std::string call;  // "fsync", "fdatasync" or "rename"
  std::string path;  // the synced file or directory, or the rename's source
  std::string to;    // the rename's target
  long long size;    // a synced regular file's size, else -1
};

struct SyncRecord {
  std::mutex mu;
  std::string root;  // only calls on paths under it are recorded; empty: record nothing
  bool failFileSync = false;
  std::string failFileSyncOf;     // with failFileSync(Once): only files whose path holds it ("": all)
  bool failFileSyncOnce = false;  // the first such sync fails, the later ones work
  bool failDirectorySync = false;
  bool dieAtFileSync = false;  // the process is killed at its first sync of a file
  std::vector<SyncEvent> events;
};

SyncRecord &TheRecord() {
  static SyncRecord *record = new SyncRecord;  // never destroyed: calls may come at exit
  return *record;
}

template <typename Fn>
Fn Next(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

std::string PathOf(int fd) {
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  return n < 0 ? std::string() : std::string(path, static_cast<size_t>(n));
}

// Records a sync of fd; answers true when the test wants it to fail.
bool RecordSync(const char *call, int fd) {
  SyncRecord &r = TheRecord();
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.root.empty()) return false;
  std::string path = PathOf(fd);
  if (path.compare(0, r.root.size(), r.root) != 0) return false;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  r.events.push_back({call, path.substr(r.root.size()), "", regular ? static_cast<long long>(st.st_size) : -1});
  if (!regular) return r.failDirectorySync;
  if (path.find(r.failFileSyncOf) == std::string::npos) return false;
  if (r.dieAtFileSync) raise(SIGKILL);  // as a crash between the write and the rename
  if (r.failFileSyncOnce) {
    r.failFileSyncOnce = false;
    return true;
  }
  return r.failFileSync;
}

}  // namespace
}  // namespace kovaha::test

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  if (kovaha::test::RecordSync("fsync", fd)) {
    errno = EIO;
    return -1;
  }
  return kovaha::test::Next<int (*)(int)>("fsync")(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  if (kovaha::test::RecordSync("fdatasync", fd)) {
    errno = EIO;
    return -1;
  }
  return kovaha::test::Next<int (*)(int)>("fdatasync")(fd);
}

extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to) {
  kovaha::test::SyncRecord &r = kovaha::test::TheRecord();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    const std::string source = from;
    if (!r.root.empty() && source.compare(0, r.root.size(), r.root) == 0)
      r.events.push_back({"rename", source.substr(r.root.size()), std::string(to).substr(r.root.size()), -1});
  }
  return kovaha::test::Next<int (*)(const char *, const char *)>("rename")(from, to);
}

namespace kovaha::test {
namespace {

using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr char kQueue[] = "/var/lib/queue";
constexpr char kKvFile[] = "/tmp/kv/test.conf";
constexpr char kHaConf[] = "/usr/kova/kovaha/etc/ha.conf";
constexpr char kPeerRequest[] = "/tmp/ha/req";

std::string DirectoryOf(const std::string &path) { return path.substr(0, path.rfind('/')); }
std::string BaseNameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

struct RewriteCase {
  const char *label;
  const char *file;  // the file the call rewrites, as a fixed path
  std::function<int(const std::string &root)> call;
  int success;  // the call's result when it worked
};

void PrintTo(const RewriteCase &c, std::ostream *os) { *os << c.label; }

class DurableRewriteTest : public SandboxTest, public ::testing::WithParamInterface<RewriteCase> {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    WriteFile(kQueue, "first\nrest\n", 0644);
    WriteFile(kKvFile, "a=\"1\"\n", 0644);
    WriteFile(kPeerRequest, "HostName=nodeA\n", 0644);
    WriteFile(kPathRsyncPassword, "1", 0600);
    WriteFile(kPathRsyncSecrets, "root:1", 0600);
    WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
    SetOwnHostname("nodeA");
    InstallFakeTool(kPathCrmNode);
    // The peer's name is then read from the cache, so that a peer message rewrites only
    // its file.
    char host[64];
    ASSERT_EQ(0, KOVAHAGetConf(HA_CONF_REMOTE_HOST, 0, host, sizeof host));
  }
  void TearDown() override {
    StopRecording();
    SandboxTest::TearDown();
  }
  void Record(bool failFileSync = false, bool failDirectorySync = false, const std::string &failFileSyncOf = "",
              bool failFileSyncOnce = false) {
    SyncRecord &r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mu);
    r.root = Root();
    r.failFileSync = failFileSync;
    r.failFileSyncOnce = failFileSyncOnce;
    r.failFileSyncOf = failFileSyncOf;
    r.failDirectorySync = failDirectorySync;
    r.events.clear();
  }
  std::vector<SyncEvent> StopRecording() {
    SyncRecord &r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mu);
    r.root.clear();
    return std::move(r.events);
  }
};

const RewriteCase kRewrites[] = {
    {"RemoveFirstLine", kQueue,
     [](const std::string &root) {
       char buf[64];
       return FileRemoveFirstLine((root + kQueue).c_str(), buf, sizeof buf);
     },
     0},
    {"KeyValueFile", kKvFile,
     [](const std::string &root) { return KVLIBFileSetKeyValue((root + kKvFile).c_str(), "b", "2", nullptr); }, 1},
    {"Section", kKvFile,
     [](const std::string &root) {
       PKVSZHASH hash = KVLIBSzHashAlloc(16);
       KVLIBSzHashSetValue(&hash, "k", "v");
       int rc = KVLIBFileAddSection((root + kKvFile).c_str(), "Information", hash, "\t%s=%s\n");
       KVLIBSzHashFree(hash);
       return rc;
     },
     0},
    {"HaConfAndCache", kHaConf, [](const std::string &) { return KOVAHASetConf(HA_CONF_HOST1, 0, "nodeC"); }, 0},
    {"PasswordFiles", kPathRsyncPassword, [](const std::string &) { return HASystemSyncGenPWFile(42); }, 0},
    {"PeerMessageFile", kPeerRequest,
     [](const std::string &root) {
       char msg[] = "LOGREQ  ";
       return SendAisMsg(msg, 8, (root + kPeerRequest).c_str());
     },
     0},
};

// Each rename has its source synced, at its full new size, right before it, and the
// target's directory synced right after it.
TEST_P(DurableRewriteTest, SyncsTheFileBeforeTheRenameAndTheDirectoryAfterIt) {
  const RewriteCase &c = GetParam();
  Record();
  ASSERT_EQ(c.success, c.call(Root()));
  const std::vector<SyncEvent> events = StopRecording();

  bool renamedFile = false;
  for (size_t i = 0; i < events.size(); ++i) {
    const SyncEvent &rename = events[i];
    if (rename.call != "rename") continue;
    SCOPED_TRACE(rename.path + " -> " + rename.to);
    renamedFile = renamedFile || rename.to == c.file;
    EXPECT_EQ(rename.to + ".", rename.path.substr(0, rename.to.size() + 1)) << "temporary file beside it";
    // Its last sync before it (files put in place together are all synced first).
    size_t synced = i;
    while (synced > 0 && events[synced - 1].path != rename.path) --synced;
    ASSERT_GT(synced, 0u) << "never synced";
    ASSERT_LT(i + 1, events.size());
    const SyncEvent &before = events[synced - 1];
    const SyncEvent &after = events[i + 1];
    EXPECT_EQ("fsync", before.call);
    EXPECT_EQ(static_cast<long long>(ReadFile(rename.to).size()), before.size) << "synced whole";
    EXPECT_EQ("fsync", after.call);
    EXPECT_EQ(DirectoryOf(rename.to), after.path);
  }
  EXPECT_TRUE(renamedFile) << c.file << " was not rewritten through a rename";
}

// A writer of the stand-in killed between writing its temporary file and the rename
// leaves that file behind; the next rewrite of the same file takes it away, so writers
// killed again and again never pile files up beside ha.conf or its cache.
class KilledWriterTest : public DurableRewriteTest {};

TEST_P(KilledWriterTest, TheNextRewriteRemovesTheTemporaryFileLeftBehind) {
  const RewriteCase &c = GetParam();
  const std::string before = ReadFile(c.file);
  const auto temporaries = [&] {
    std::vector<std::string> found;
    const std::string file = c.file;
    const std::string name = file.substr(file.rfind('/') + 1);
    for (const std::string &entry : ListDir(DirectoryOf(c.file)))
      if (entry.size() == name.size() + 7 && entry.compare(0, name.size() + 1, name + ".") == 0) found.push_back(entry);
    return found;
  };
  {
    ChildProcess writer([&](ChildProcess::Control &) {
      {
        SyncRecord &r = TheRecord();
        std::lock_guard<std::mutex> lock(r.mu);
        r.root = Root();
        r.dieAtFileSync = true;
        r.failFileSyncOf = BaseNameOf(c.file);  // its temporary file, not the rewrite's lock
      }
      c.call(Root());
      return 0;
    });
    ASSERT_EQ(128 + SIGKILL, writer.Wait());
  }
  EXPECT_EQ(before, ReadFile(c.file));
  ASSERT_THAT(temporaries(), SizeIs(1)) << "the killed writer's temporary file";
  EXPECT_EQ(c.success, c.call(Root()));
  EXPECT_THAT(temporaries(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(StandInWriters, KilledWriterTest, ::testing::Values(kRewrites[1], kRewrites[2], kRewrites[3]),
                         [](const ::testing::TestParamInfo<RewriteCase> &info) { return info.param.label; });

// A temporary file that cannot be synced never takes the file's place.
TEST_P(DurableRewriteTest, AFailedSyncLeavesTheFileAsItWas) {
  const RewriteCase &c = GetParam();
  const std::string before = ReadFile(c.file);
  const int mode = FileMode(c.file);
  const std::vector<std::string> beside = ListDir(DirectoryOf(c.file));
  Record(/*failFileSync=*/true, /*failDirectorySync=*/false, BaseNameOf(c.file));
  EXPECT_EQ(-1, c.call(Root()));
  const std::vector<SyncEvent> events = StopRecording();
  ASSERT_THAT(events, Not(IsEmpty()));
  EXPECT_EQ("fsync", events.back().call) << "no rename after the failed sync";
  EXPECT_EQ(0u, events.back().path.find(std::string(c.file) + ".")) << "the temporary file's sync failed";
  EXPECT_EQ(before, ReadFile(c.file));
  EXPECT_EQ(mode, FileMode(c.file));
  EXPECT_EQ(beside, ListDir(DirectoryOf(c.file))) << "the temporary file is removed";
}

// A sync that failed is never tried again into success: after a failed fsync the kernel may
// mark the pages it could not write clean, and a second fsync then answers 0 for data that
// is not on disk. The call answers -1, renames nothing and leaves the file as it was; the
// next call writes the file anew.
TEST_P(DurableRewriteTest, ASyncThatFailsOnceFailsTheCall) {
  const RewriteCase &c = GetParam();
  const std::string before = ReadFile(c.file);
  const std::vector<std::string> beside = ListDir(DirectoryOf(c.file));
  const std::string file = c.file;
  Record(/*failFileSync=*/false, /*failDirectorySync=*/false, BaseNameOf(c.file), /*failFileSyncOnce=*/true);
  EXPECT_EQ(-1, c.call(Root()));
  const std::vector<SyncEvent> events = StopRecording();
  size_t failed = 0;
  while (failed < events.size() && events[failed].path.find(file + ".") != 0) ++failed;
  ASSERT_LT(failed, events.size()) << "the temporary file was never synced";
  for (size_t i = failed + 1; i < events.size(); ++i) {
    EXPECT_NE(events[failed].path, events[i].path) << "synced again after the failure";
    EXPECT_NE(file, events[i].to) << "renamed into place after the failure";
  }
  EXPECT_EQ(before, ReadFile(c.file));
  EXPECT_EQ(beside, ListDir(DirectoryOf(c.file))) << "the temporary file is removed";
  Record();
  EXPECT_EQ(c.success, c.call(Root()));
  StopRecording();
  EXPECT_NE(before, ReadFile(c.file));
}

// Once the new file is in place the change stands: a folder that cannot be synced after
// the rename is logged, and the call reports the change it made (-1 would tell a caller
// the file is as it was, and one that retries would apply the change twice).
TEST_P(DurableRewriteTest, AFolderSyncThatFailsAfterTheRenameStillReportsTheChange) {
  const RewriteCase &c = GetParam();
  const std::string before = ReadFile(c.file);
  const std::vector<std::string> beside = ListDir(DirectoryOf(c.file));
  Record(/*failFileSync=*/false, /*failDirectorySync=*/true);
  EXPECT_EQ(c.success, c.call(Root()));
  StopRecording();
  EXPECT_NE(before, ReadFile(c.file));
  EXPECT_EQ(beside, ListDir(DirectoryOf(c.file))) << "nothing left beside it";
  // The library's line and the stand-in's (which has no prefix of the library's) alike.
  int warned = 0;
  for (const LogLine &l : Logs())
    warned += l.priority == LOG_WARNING && l.message.rfind("Failed to sync the folder of " + Path(c.file), 0) == 0;
  EXPECT_LE(1, warned) << FormatLogs();
}

INSTANTIATE_TEST_SUITE_P(Writers, DurableRewriteTest, ::testing::ValuesIn(kRewrites),
                         [](const ::testing::TestParamInfo<RewriteCase> &info) {
                           return std::string(info.param.label);
                         });

// What the callers of the writers then find: the new value read back (the cache follows
// ha.conf), the peer told, the first line taken out once.
TEST_F(DurableRewriteTest, AfterAFailedFolderSyncTheChangeIsInForce) {
  Record(/*failFileSync=*/false, /*failDirectorySync=*/true);
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_HOST1, 0, "nodeC"));
  char msg[] = "LOGREQ  ";
  EXPECT_EQ(0, SendAisMsg(msg, 8, Path(kPeerRequest).c_str()));
  char line[64] = {0};
  EXPECT_EQ(0, FileRemoveFirstLine(Path(kQueue).c_str(), line, sizeof line));
  StopRecording();
  char host[64] = {0};
  EXPECT_EQ(0, KOVAHAGetConf(HA_CONF_HOST1, 0, host, sizeof host));
  EXPECT_STREQ("nodeC", host);
  EXPECT_EQ(1u, ToolCalls(kPathCrmNode).size());
  EXPECT_STREQ("first\n", line);
  EXPECT_EQ("rest\n", ReadFile(kQueue));
}

// The two password files are synced before either is renamed: when the second cannot be,
// neither changes, so the pair never holds two passwords.
TEST_F(DurableRewriteTest, PasswordFilesChangeTogetherOrNotAtAll) {
  const std::vector<std::string> beside = ListDir(DirectoryOf(kPathRsyncPassword));
  Record(/*failFileSync=*/true, /*failDirectorySync=*/false, "rsyncd.secrets");
  EXPECT_EQ(-1, HASystemSyncGenPWFile(42));
  StopRecording();
  EXPECT_EQ("1", ReadFile(kPathRsyncPassword));
  EXPECT_EQ("root:1", ReadFile(kPathRsyncSecrets));
  EXPECT_EQ(beside, ListDir(DirectoryOf(kPathRsyncPassword)));
}

// The library records why its rewrite failed; a sync failure is a failed write.
TEST_F(DurableRewriteTest, ASyncFailureIsRecordedAsAFailedWrite) {
  Record(/*failFileSync=*/true);
  KVLIBErrSetEx(0, "test", 0);
  char buf[64];
  EXPECT_EQ(-1, FileRemoveFirstLine(Path(kQueue).c_str(), buf, sizeof buf));
  EXPECT_EQ(ERR_WRITE_FAILED, KVLIBErrGet());
}

// Callers are threaded programs: a tool another thread starts while a rewrite is open must
// not get the temporary file.
TEST_F(DurableRewriteTest, AToolRunWhileARewriteIsOpenDoesNotInheritIt) {
  AtomicRewrite rewrite;
  ASSERT_EQ(0, rewrite.Create(Path(kQueue).c_str()));
  ASSERT_EQ(0, rewrite.Write("new\n", 4));
  EnableHa();
  InstallFakeTool(kPathServiceScript);
  EXPECT_EQ(0, KOVAHAStop());
  EXPECT_EQ(1u, ToolCalls(kPathServiceScript).size());
  EXPECT_THAT(TakeInheritedDescriptors(), IsEmpty());
}

}  // namespace
}  // namespace kovaha::test
