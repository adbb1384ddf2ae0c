// SPDX-License-Identifier: LGPL-2.1-or-later
// The sandbox, the configuration files and the references of the benchmarks.
#include "bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/clean_spawn.h"
#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kit/ha_node.h"
#include "kit/test_root.h"
#include "kovaha_state.h"

// Lays out a throwaway file tree that looks like one node of a running pair, and points the
// library at it through an environment variable. A QuerySandbox prepares canned tool output for
// one query and records in runs_ the tool runs that query is expected to make. Call then asks the
// library and checks its answer, while Floor does plain file reads and replays runs_ without it.
// The free functions build configuration texts and offer hand-written readers to compare with. The
// variable belongs to the whole process, so sandboxes must not overlap.
extern char **environ;

namespace kovaha::bench {
namespace {

// perror reports errno, so this has to follow the failed call directly, with nothing in between
// that could change it.
void Die(const std::string &what) {
  perror(what.c_str());
  exit(2);
}

// The stored keys in table order, each with the value a configured pair would hold.
kovaha::kit::ConfPairs StoredPairs() {
  const char *plain[][2] = {
      {"drbd_if", "eth1"},
      {"drbd_if_origin", "eth1"},
      {"drbd_ip0", "169.254.1.1"},
      {"drbd_ip1", "169.254.1.2"},
      {"drbd_netmask", "255.255.255.252"},
      {"drbd_bond_mode_origin", ""},
      {"drbd_mtu_origin", "9000"},
      {"host0", "nodeA"},
      {"host1", "nodeB"},
      {"ip0", "192.168.10.11"},
      {"ip1", "192.168.10.12"},
      {"corosync_key", "c2VjcmV0LWtleQ=="},
      {"ha_sn", "1930PDN012345"},
      {"ha_sn_custom", ""},
      {"ha_model", "KS1221"},
      {"ha_unique", "kovaha_ks1221"},
      {"ha_hostname", "storage"},
      {"ha_if_main", "eth0"},
      {"ha_gateway", "192.168.10.1"},
      {"begin_time", "1766500000"},
      {"is_hybrid", "no"},
      {"model_group", "ks"},
      {"model0", "KS1221"},
      {"model1", "KS1221"},
      {"lan_num", "4"},
  };
  // Each of these 11 prefixes gets the indexes 0 to 11, 132 pairs in all; with the 25 plain ones
  // that makes 157.
  const char *indexed[][2] = {
      {"ha_if", "eth"},
      {"ha_ip", "192.168.20."},
      {"ha_netmask", "255.255.255.0"},
      {"ha_if_enabled", "yes"},
      {"ha_bond_if", "bond"},
      {"ha_bond_ip", "192.168.30."},
      {"ha_bond_netmask", "255.255.255.0"},
      {"ha_bond_if_enabled", "no"},
      {"ha_mac_", "00:11:32:00:00:"},
      {"mac0_", "00:11:32:aa:00:"},
      {"mac1_", "00:11:32:bb:00:"},
  };
  kovaha::kit::ConfPairs pairs;
  for (const auto &p : plain) pairs.emplace_back(p[0], p[1]);
  for (const auto &p : indexed) {
    for (int i = 0; i < 12; ++i) {
      const std::string value = p[1];
      const bool numbered =
          !value.empty() && (value.back() == '.' || value.back() == ':' || value == "eth" || value == "bond");
      pairs.emplace_back(std::string(p[0]) + std::to_string(i), numbered ? value + std::to_string(10 + i) : value);
    }
  }
  return pairs;
}

}  // namespace

Sandbox::Sandbox() {
  root_ = kovaha::kit::MakeTestRoot("/tmp", "kovaha-bench-");
  if (root_.empty()) Die("making a sandbox under /tmp");
  // Must be set before any library call: a testing build reads the variable at every path it
  // makes, and aborts when it is unset or empty.
  setenv(kovaha::kSandboxRootVariable, root_.c_str(), 1);
  for (const char *dir : {"/var/lib/ha", "/canned"}) {
    if (!kovaha::kit::MakeDirs(Path(dir))) Die("mkdir " + Path(dir));
  }
}

Sandbox::~Sandbox() {
  kovaha::kit::RemoveTree(root_);
  unsetenv(kovaha::kSandboxRootVariable);
}

void Sandbox::Write(const std::string &fixed, const std::string &content) const {
  if (!kovaha::kit::WriteFixed(root_, fixed, content)) Die("write " + Path(fixed));
}

void Sandbox::Remove(const std::string &fixed) const { unlink(Path(fixed).c_str()); }

void Sandbox::InstallTool(const std::string &fixed) const {
  const std::string path = Path(fixed);
  // symlink refuses a name that exists, so an earlier tool is removed first; a missing one makes
  // unlink fail harmlessly.
  unlink(path.c_str());
  if (!kovaha::kit::SymlinkAt(path, KOVAHA_INSTANT_TOOL_PATH)) Die("symlink " + path);
}

// The second argument picks the answer: crm_resource with DUMMY_END is stored as
// /canned/crm_resource.DUMMY_END, and an empty arg2 leaves the bare tool name. A later call for
// the same pair replaces the text.
void Sandbox::Canned(const std::string &name, const std::string &arg2, const std::string &output) const {
  Write("/canned/" + name + (arg2.empty() ? "" : "." + arg2), output);
}

void Sandbox::BeNodeAOfRunningPair(int confLines) const {
  if (!kovaha::kit::BeNodeAOfRunningPair(root_, ConfPairsOfLines(confLines))) Die("lay out nodeA under " + root_);
}

void Sandbox::InstallClusterTools() const {
  InstallTool(kovaha::kPathCrmMon);
  InstallTool(kovaha::kPathCrmResource);
  Canned("crm_mon", "",
         "Stack: corosync\n"
         "Current DC: nodeA (version 2.1.5-a3f44794f94) - partition with quorum\n"
         "2 nodes configured\n"
         "13 resource instances configured\n"
         "\n"
         "nodeA: ONLINE\n"
         "nodeB: ONLINE\n");
}

// Works in two passes. The first finds no prefix in argv[0], puts it there and executes the same
// program again; the second finds it, raises the priorities and returns. Call it before making a
// sandbox, because the exec drops everything in memory and runs no destructors.
void BecomeWebApiCaller(char **argv) {
  static const char kWebApiPrefix[] = "kovascgi_KOVA.Core.Storage.";
  if (getenv("KOVAHA_BENCH_PLAIN_CALLER") != nullptr) return;
  if (strncmp(argv[0], kWebApiPrefix, sizeof kWebApiPrefix - 1) == 0) {
    // The bracket's raised values: nice -15, real-time I/O class at level 0.
    setpriority(PRIO_PROCESS, 0, -15);
    // The I/O class sits from bit 13 up and the level below it, so 1 << 13 is class 1, level 0;
    // the first 1 says that the id is a process.
    syscall(SYS_ioprio_set, 1, getpid(), 1 << 13);
    return;
  }
  static std::string name;
  const char *slash = strrchr(argv[0], '/');
  name = std::string(kWebApiPrefix) + (slash != nullptr ? slash + 1 : argv[0]);
  argv[0] = name.data();
  // Returns only on failure. The environment is handed on, and argv[0] points into the static
  // string, which is still alive here.
  execv("/proc/self/exe", argv);
  Die("execv /proc/self/exe");
}

// Pads but never cuts: 160 adds setting_0 to setting_2 to the 157 stored pairs, while 0 gives just
// the stored ones.
kovaha::kit::ConfPairs ConfPairsOfLines(int lines) {
  kovaha::kit::ConfPairs pairs = StoredPairs();
  for (int i = 0; static_cast<int>(pairs.size()) < lines; ++i)
    pairs.emplace_back("setting_" + std::to_string(i), "value " + std::to_string(i));
  return pairs;
}

std::string HaConfText(int lines) { return kovaha::kit::HaConfText(ConfPairsOfLines(lines)); }

// Derives the cache from the smallest ha.conf: the corosync_key line is dropped, two cached lines
// follow the first line kept, and without a gateway a filler takes that line's place, so the line
// count stays the same. Each line must end in a newline, since the next one starts at end + 1.
std::string ConfCacheText(bool withGateway) {
  std::string text;
  int line = 0;
  const std::string conf = HaConfText(0);
  for (size_t start = 0; start < conf.size();) {
    const size_t end = conf.find('\n', start);
    std::string l = conf.substr(start, end - start + 1);
    start = end + 1;
    if (l.rfind("corosync_key=", 0) == 0) continue;
    if (!withGateway && l.rfind("ha_gateway=", 0) == 0) l = "cached_setting_2=\"value\"\n";
    text += l;
    if (++line == 1) text += "cached_setting_0=\"value\"\ncached_setting_1=\"value\"\n";
  }
  return text;
}

bool ReadWholeFile(const char *path, std::string *buf) {
  kovaha::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0) return false;
  // The spare byte leaves room for the read that reports the end: for 100 bytes the buffer has
  // 101, the first read brings 100 and the second 0. A full buffer is doubled, because a read of
  // length 0 would look like the end of the file.
  buf->resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    ssize_t n = read(fd.get(), &(*buf)[have], buf->size() - have);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have == buf->size()) buf->resize(buf->size() * 2);
  }
  buf->resize(have);
  return true;
}

bool ScanFileForKey(const char *path, const char *key, char *value, size_t size) {
  char buf[65536];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const size_t keyLength = strlen(key);
  for (char *line = buf; line != nullptr && *line != '\0';) {
    char *end = strchr(line, '\n');
    // The key must start the line and be followed at once by the equals sign, so ip0 matches
    // neither ha_ip0 nor ip01. The first match wins.
    if (strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
      const char *v = line + keyLength + 1;
      const char *stop = end != nullptr ? end : v + strlen(v);
      if (*v == '"') ++v;
      // The stop > v test keeps a value that is one lone quote from losing the same quote twice; a
      // pair of quotes gives an empty value.
      if (stop > v && stop[-1] == '"') --stop;
      snprintf(value, size, "%.*s", static_cast<int>(stop - v), v);
      return true;
    }
    line = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

int ScanEveryPair(const char *path) {
  // Static so that later calls reuse the memory already allocated; calls must therefore not run at
  // the same time.
  static std::string buf;
  if (!ReadWholeFile(path, &buf)) return -1;
  int pairs = 0;
  const char *p = buf.data();
  const char *end = p + buf.size();
  while (p < end) {
    const char *newline = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char *lineEnd = newline != nullptr ? newline : end;
    const char *eq = static_cast<const char *>(memchr(p, '=', static_cast<size_t>(lineEnd - p)));
    if (eq != nullptr) {
      // Keeps the compiler from dropping the position found, which nothing else uses.
      benchmark::DoNotOptimize(eq);
      ++pairs;
    }
    p = lineEnd + 1;
  }
  return pairs;
}

bool SpawnReadWait(const char *path, const std::vector<const char *> &argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  kovaha::UniqueFd readEnd(fds[0]);
  kovaha::UniqueFd writeEnd(fds[1]);
  std::vector<const char *> args(argv);
  args.push_back(nullptr);
  const pid_t pid = kovaha::SpawnCleanChild(path, args.data(), environ, writeEnd.get());
  // The parent's copy has to go before the loop below, or the pipe would never reach its end and
  // read would wait forever.
  writeEnd.reset();
  if (pid < 0) return false;
  char buf[4096];
  // Drains the output before waiting: a child that fills the pipe blocks until someone reads, and
  // would never exit.
  while (read(readEnd.get(), buf, sizeof buf) > 0) {
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QuerySandbox::QuerySandbox(Query query, int monitorResourceLines) : query_(query) {
  BeNodeAOfRunningPair(160);
  InstallClusterTools();
  if (monitorResourceLines > 0) {
    std::string monitor = "Stack: corosync\nnodeA: ONLINE\nnodeB: ONLINE\n\nFull list of resources:\n\n";
    for (int i = 0; i < monitorResourceLines; ++i)
      monitor += " dummy_" + std::to_string(i) + "\t(ocf::heartbeat:Dummy):\tStarted nodeA\n";
    // Replaces the short text InstallClusterTools stored, so the monitor output grows with the
    // number of resource lines asked for.
    Canned("crm_mon", "", monitor);
  }
  switch (query) {
    case Query::kRoleActive:
      ExpectMonitorRun();
      ExpectLocateRun("DUMMY_END", "nodeA");
      break;
    // Seven runs in all: one monitor, two dummies found on nodeB, and four sets that answer with
    // both nodes.
    case Query::kRolePassive:
      ExpectMonitorRun();
      for (const char *dummy : {"DUMMY_END", "DUMMY_START"}) ExpectLocateRun(dummy, "nodeB");
      for (const char *set : {"CONF_SYNC", "INFO_SET", "CHECKPOINT_LAST", "DRBD"}) ExpectLocateRun(set, "nodeB nodeA");
      break;
    case Query::kPairStatus:
      ExpectMonitorRun();
      ExpectMonitorRun();
      break;
    case Query::kNodeStatus: ExpectMonitorRun(); break;
  }
}

bool QuerySandbox::Call() const {
  switch (query_) {
    case Query::kRoleActive: return KOVAHANodeRoleGet() == NODE_ROLE_ACTIVE;
    case Query::kRolePassive: return KOVAHANodeRoleGet() == NODE_ROLE_PASSIVE;
    case Query::kPairStatus: return HAStatusGet() == HA_STATUS_NORMAL;
    case Query::kNodeStatus: return HANodeStatusGet(NODE_TYPE_LOCAL) == NODE_STATUS_ONLINE;
  }
  return false;
}

void QuerySandbox::ExpectMonitorRun() { runs_.push_back({Path(kovaha::kPathCrmMon), "-1", "-S"}); }

// Stores the answer and records the run that will fetch it, so the two cannot drift apart. "nodeB
// nodeA" gives two lines; min turns the missing space after the last name into the end of the
// string.
void QuerySandbox::ExpectLocateRun(const char *resource, const std::string &nodes) {
  std::string out;
  for (size_t start = 0; start < nodes.size();) {
    const size_t end = std::min(nodes.find(' ', start), nodes.size());
    out += "resource " + std::string(resource) + " is running on: " + nodes.substr(start, end - start) + "\n";
    start = end + 1;
  }
  Canned("crm_resource", resource, out);
  runs_.push_back({Path(kovaha::kPathCrmResource), "--resource", resource, "--locate"});
}

bool QuerySandbox::SpawnRuns() const {
  for (const std::vector<std::string> &run : runs_) {
    // The pointers borrow from the strings in runs_, which stay unchanged during the call;
    // SpawnReadWait adds the closing null.
    std::vector<const char *> argv;
    for (const std::string &a : run) argv.push_back(a.c_str());
    if (!SpawnReadWait(argv[0], argv)) return false;
  }
  return true;
}

namespace {

// The first bytes of a small file, terminated; false when it cannot be read.
bool ReadSmallFile(const std::string &path, char *buf, size_t size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, buf, size - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  return true;
}

bool PidFileAlive(const std::string &path) {
  char line[64];
  // Signal 0 delivers nothing and only checks that the process can be signalled.
  return ReadSmallFile(path, line, sizeof line) && kill(static_cast<pid_t>(atol(line)), 0) == 0;
}

}  // namespace

bool QuerySandbox::ReadFacts() const {
  struct stat st;
  if (fstatat(AT_FDCWD, Path(kovaha::kPathHaRunning).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (query_ == Query::kRoleActive || query_ == Query::kRolePassive) {
    // Here success is the failure: a safemode marker, even a dangling link, means the sandbox is
    // not in the state the role queries expect.
    if (fstatat(AT_FDCWD, Path(kovaha::kPathSafemode).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
  }
  if (!PidFileAlive(Path(kovaha::kPathCorosyncPid)) || !PidFileAlive(Path(kovaha::kPathPacemakerPid))) return false;
  char name[64];
  if (!ReadSmallFile(Path(kovaha::kPathHostnameOriginalTmp), name, sizeof name)) return false;
  // host0 and host1 from the cache the queries fill, from ha.conf before their first call.
  char conf[65536];
  return (ReadSmallFile(Path(kovaha::kPathHaConfCache), conf, sizeof conf) ||
          ReadSmallFile(Path(kovaha::kPathHaConf), conf, sizeof conf)) &&
         strstr(conf, "host1=") != nullptr;
}

// The files come first, so no tool is started when a fact is missing.
bool QuerySandbox::Floor() const { return ReadFacts() && SpawnRuns(); }

}  // namespace kovaha::bench
