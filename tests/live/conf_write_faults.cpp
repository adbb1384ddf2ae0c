// SPDX-License-Identifier: LGPL-2.1-or-later
// Faults where the pair's configuration is at stake, on the live pair (FaultsTest): writers
// of ha.conf killed at random moments on the active node, the last time as the node
// crashes; and the node's configuration folder full while callers write. ha.conf must
// always hold one whole record that was written, with no temporary file left beside it,
// and a write that cannot be made must answer -1 and change nothing.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "harness/harness.h"
#include "kovaha_conf.h"
#include "kovaha_state.h"
#include "live/fault_probe.h"
#include "live/fault_scenario.h"

namespace kovaha::test {
namespace {

constexpr int kKillRounds = 50;
// A kill lands this long after the writers start, at random: the writers' calls take a few
// milliseconds each (two syncs), so the kills fall before, inside and between them.
constexpr int kLongestKillDelayMicroseconds = 40000;
// The tmpfs put over the configuration folder: room for its files and little more.
constexpr char kFullFolderSize[] = "size=256k,mode=0755";
constexpr int kWritesWhileFull = 20;

std::string FolderOf(const std::string &path) { return std::filesystem::path(path).parent_path().string(); }

std::optional<std::string> ReadIfThere(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files beside path whose names begin with path's name and a dot: the temporary files of
// its rewrites ("ha.conf.Ab12Cd").
std::vector<std::string> TemporariesOf(const std::string &path) {
  std::vector<std::string> found;
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + ".";
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

// Two records that differ all through the file, host names kept (the probes read them).
HA_CONF_STRUCT Record(const HA_CONF_STRUCT &base, char tag) {
  HA_CONF_STRUCT r = base;
  snprintf(r.ha_gateway, sizeof r.ha_gateway, "10.9.0.%d", tag);
  snprintf(r.model_group, sizeof r.model_group, "group%c", tag);
  memset(r.ha_unique, 0, sizeof r.ha_unique);
  memset(r.ha_unique, tag, sizeof r.ha_unique - 1);
  for (int i = 0; i < 12; ++i) {
    snprintf(r.ha_ip[i], sizeof r.ha_ip[i], "10.%d.%d.1", tag, i);
    snprintf(r.ha_bond_ip[i], sizeof r.ha_bond_ip[i], "10.%d.%d.2", tag, i);
  }
  snprintf(r.begin_time, sizeof r.begin_time, "2026-12-%02d 00:00:00", tag % 28 + 1);
  return r;
}

// What the checks of ha.conf found, over every round.
struct Findings {
  int missing = 0, empty = 0, mixed = 0, temporaries = 0;
  // Temporaries of the cache that a killed writer left while the next write removed the
  // cache rather than rewrote it: they go with the cache's next rewrite, so they are counted
  // apart, and only where the check is told the cache was rewritten are they a fault.
  int cache_waiting = 0;
  std::string example;  // the first content that was no written record, or a temporary's name

  bool Clean() const { return missing + empty + mixed + temporaries == 0; }
  std::string Text() const {
    std::ostringstream out;
    out << missing << " missing, " << empty << " empty, " << mixed << " not a written record, " << temporaries
        << " with a temporary file left";
    if (cache_waiting > 0) out << " (and " << cache_waiting << " of the cache waiting for its next rewrite)";
    if (!example.empty()) out << "; first: " << example;
    return out.str();
  }
};

// Checks ha.conf against the contents that writes can leave.
void CheckRecord(const std::string &conf, const std::set<std::string> &written, Findings &f) {
  const std::optional<std::string> now = ReadIfThere(conf);
  if (!now) {
    ++f.missing;
  } else if (now->empty()) {
    ++f.empty;
  } else if (written.count(*now) == 0) {
    if (f.example.empty()) f.example = "content of " + std::to_string(now->size()) + " bytes:\n" + *now;
    ++f.mixed;
  }
}

// Looks for temporary files beside ha.conf and beside its cache; one found is counted and
// removed, so that each round counts its own. A writer killed between writing its temporary
// file and the rename cannot remove it; the next write of the file does, so callers look
// after a write that followed the kill.
void CheckTemporaries(const std::string &conf, const std::string &cache, bool cacheRewritten, Findings &f) {
  for (const std::string *path : {&conf, &cache}) {
    for (const std::string &temporary : TemporariesOf(*path)) {
      unlink(temporary.c_str());
      if (path == &cache && !cacheRewritten) {
        ++f.cache_waiting;
        continue;
      }
      if (f.example.empty()) f.example = temporary;
      ++f.temporaries;
    }
  }
}

void CheckConf(const std::string &conf, const std::string &cache, const std::set<std::string> &written, Findings &f,
               bool cacheRewritten = true) {
  CheckRecord(conf, written, f);
  CheckTemporaries(conf, cache, cacheRewritten, f);
}

std::string GetConf(HA_CONF_TYPE type) {
  char value[1024] = {};
  return KOVAHAGetConf(type, 0, value, sizeof value) < 0 ? "(unreadable)" : value;
}

// A small tmpfs over a folder of this process's mount namespace (the node's), holding what
// the folder held; Fill() leaves no room in it, Free() gives the room back. Unmounted on
// the way out.
class FullFolder {
 public:
  explicit FullFolder(std::string dir) : dir_(std::move(dir)) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.is_regular_file()) files.emplace_back(entry.path().filename(), *ReadIfThere(entry.path()));
    }
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kFullFolderSize) != 0) {
      ADD_FAILURE() << "cannot mount a tmpfs on " << dir_ << ": " << strerror(errno);
      return;
    }
    mounted_ = true;
    for (const auto &[name, content] : files) std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  ~FullFolder() {
    if (mounted_ && umount2(dir_.c_str(), MNT_DETACH) != 0) ADD_FAILURE() << "cannot unmount " << dir_;
  }
  FullFolder(const FullFolder &) = delete;
  FullFolder &operator=(const FullFolder &) = delete;

  bool mounted() const { return mounted_; }
  // Writes a filler file until the folder has no free block.
  void Fill() {
    UniqueFd fd(open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid()) << strerror(errno);
    const std::string block(4096, 'x');
    while (write(fd.get(), block.data(), block.size()) > 0) {
    }
    while (write(fd.get(), "x", 1) > 0) {
    }
    struct statvfs vfs = {};
    ASSERT_EQ(0, fstatvfs(fd.get(), &vfs));
    ASSERT_EQ(0u, vfs.f_bavail) << dir_ << " still has room";
  }
  void Free() { EXPECT_EQ(0, unlink(Filler().c_str())) << strerror(errno); }

 private:
  std::string Filler() const { return dir_ + "/.filler"; }

  std::string dir_;
  bool mounted_ = false;
};

bool ChainTakenOver(const Sample &a, const Sample &b) {
  return !a.truth.stack_up && b.truth.WordsOf(kHost0) == "offline" && b.truth.Runs("DUMMY_END", kHost1);
}

TEST_F(FaultsTest, ConfigWritersKilledAsTheActiveNodeCrashes) {
  const std::string conf = Path(kovaha::kPathHaConf), cache = Path(kovaha::kPathHaConfCache);
  // Every content ha.conf may have between the writers' calls: record A or B (written
  // whole by HAConfStructSet), each with the corosync key A or B (KOVAHASetConf, which
  // HAConfStructSet leaves as it is).
  ASSERT_EQ(0, KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, "keyA"));
  HA_CONF_STRUCT base = {};
  ASSERT_EQ(0, HAConfStructGet(&base));
  const HA_CONF_STRUCT record_a = Record(base, 'a'), record_b = Record(base, 'b');
  std::set<std::string> written;
  for (const auto &write : std::vector<std::function<int()>>{
           [&] { return HAConfStructSet(&record_a); },
           [] { return KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, "keyB"); },
           [&] { return HAConfStructSet(&record_b); },
           [] { return KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, "keyA"); },
           [&] { return HAConfStructSet(&record_a); },
       }) {
    ASSERT_EQ(0, write());
    written.insert(ReadFile(kovaha::kPathHaConf));
  }
  ASSERT_EQ(4u, written.size()) << "the same record and key gave two contents: the check needs one";

  auto writers = [&] {
    std::vector<std::unique_ptr<ChildProcess>> w;
    w.push_back(std::make_unique<ChildProcess>([&](ChildProcess::Control &) {
      EndWithParent();
      for (unsigned i = 0;; ++i) {
        HAConfStructSet(i % 2 == 0 ? &record_b : &record_a);
        ClearLogs();
      }
      return 0;
    }));
    w.push_back(std::make_unique<ChildProcess>([](ChildProcess::Control &) {
      EndWithParent();
      for (unsigned i = 0;; ++i) {
        KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, i % 2 == 0 ? "keyB" : "keyA");
        ClearLogs();
      }
      return 0;
    }));
    return w;
  };
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, kLongestKillDelayMicroseconds);
  Findings rounds;
  const Outcome out = Run({"7. ha.conf writers on the active node killed at random 50 times, the last as it crashes",
                           [&] {
                             for (int round = 1; round <= kKillRounds; ++round) {
                               auto running = writers();
                               std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
                               if (round == kKillRounds) Script({"crash", kNodeA.dir});
                               running.clear();  // SIGKILL, then reaped
                               CheckRecord(conf, written, rounds);
                               if (round == kKillRounds) break;  // the crashed node writes once revived
                               // The node's next write, which leaves one of the written contents;
                               // it may remove the cache instead of rewriting it.
                               KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, round % 2 == 0 ? "keyA" : "keyB");
                               CheckConf(conf, cache, written, rounds, false);
                             }
                           },
                           ChainTakenOver, [this] { Revive(kNodeA); }});
  EXPECT_TRUE(rounds.Clean()) << "after the kills (seed " << seed << "): " << rounds.Text();
  Findings revived;
  CheckRecord(conf, written, revived);
  EXPECT_EQ(NODE_ROLE_PASSIVE, out.a_healed.answer.local_role);
  // The node writes its configuration again, and nothing of the crashed writers is left.
  EXPECT_EQ(0, KOVAHASetConf(HA_CONF_COROSYNC_KEY, 0, "keyB"));
  EXPECT_EQ("keyB", GetConf(HA_CONF_COROSYNC_KEY));
  CheckConf(conf, cache, written, revived);
  EXPECT_TRUE(revived.Clean()) << "after the revival: " << revived.Text();
  AddNote("7: " + std::to_string(kKillRounds) + " kills of an HAConfStructSet and a KOVAHASetConf writer: " +
          rounds.Text() + "; after the revival: " + revived.Text());
}

TEST_F(FaultsTest, ConfigFolderFullWhileCallersWrite) {
  const std::string conf = Path(kovaha::kPathHaConf), cache = Path(kovaha::kPathHaConfCache);
  ASSERT_EQ(0, KOVAHASetConf(HA_CONF_GATEWAY, 0, "10.9.0.1"));
  ASSERT_EQ("10.9.0.1", GetConf(HA_CONF_GATEWAY));  // now in the cache too
  HA_CONF_STRUCT changed = {};
  ASSERT_EQ(0, HAConfStructGet(&changed));
  snprintf(changed.ha_gateway, sizeof changed.ha_gateway, "10.9.9.9");
  snprintf(changed.model_group, sizeof changed.model_group, "full");
  const std::string conf_before = ReadFile(kovaha::kPathHaConf);

  std::unique_ptr<FullFolder> full;
  int answered_otherwise = 0;
  std::string cache_while_full, gateway_while_full;
  Findings left;
  int after_free_set = -2, after_free_struct = -2;
  std::string gateway_after_free, group_after_free;
  Run({"8. nodeA's configuration folder full while callers write, then room again",
       [&] {
         full = std::make_unique<FullFolder>(FolderOf(conf));
         if (!full->mounted()) return;
         full->Fill();
         for (int i = 0; i < kWritesWhileFull; ++i) {
           const int r = i % 2 == 0 ? KOVAHASetConf(HA_CONF_GATEWAY, 0, "10.9.9.9") : HAConfStructSet(&changed);
           answered_otherwise += r != -1;
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
         cache_while_full = ReadIfThere(cache).value_or("");
         gateway_while_full = GetConf(HA_CONF_GATEWAY);
         CheckConf(conf, cache, {conf_before}, left);
       },
       [](const Sample &, const Sample &) { return true; },
       [&] {
         if (full == nullptr || !full->mounted()) return;
         full->Free();
         after_free_set = KOVAHASetConf(HA_CONF_GATEWAY, 0, "10.9.9.9");
         gateway_after_free = GetConf(HA_CONF_GATEWAY);
         after_free_struct = HAConfStructSet(&changed);
         HA_CONF_STRUCT read = {};
         HAConfStructGet(&read);
         group_after_free = read.model_group;
       },
       &kNodeA});
  ASSERT_NE(nullptr, full);
  ASSERT_TRUE(full->mounted());
  EXPECT_EQ(0, answered_otherwise) << "of " << kWritesWhileFull << " writes into a full folder, " << answered_otherwise
                                   << " did not answer -1";
  EXPECT_TRUE(left.Clean()) << "ha.conf after the writes into a full folder: " << left.Text();
  EXPECT_EQ(std::string::npos, cache_while_full.find("10.9.9.9")) << "the cache took a value that ha.conf never held:\n"
                                                                  << cache_while_full;
  EXPECT_EQ("10.9.0.1", gateway_while_full) << "a read while the folder was full";
  EXPECT_EQ(0, after_free_set) << "KOVAHASetConf once there was room again";
  EXPECT_EQ("10.9.9.9", gateway_after_free);
  EXPECT_EQ(0, after_free_struct) << "HAConfStructSet once there was room again";
  EXPECT_EQ("full", group_after_free);
  AddNote("8: " + std::to_string(kWritesWhileFull) + " writes (KOVAHASetConf, HAConfStructSet) into a full " +
          "folder: " + std::to_string(kWritesWhileFull - answered_otherwise) + " answered -1; ha.conf: " +
          (left.Clean() ? "unchanged" : left.Text()) + "; once there was room: KOVAHASetConf " +
          std::to_string(after_free_set) + ", HAConfStructSet " + std::to_string(after_free_struct));
}

}  // namespace
}  // namespace kovaha::test
