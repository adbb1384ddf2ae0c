// SPDX-License-Identifier: LGPL-2.1-or-later
// The writers the crash-state tier records, one per name, on a node laid out in the test
// root $KOVAHA_SANDBOX_ROOT (testing build):
//
//   crash_writer prepare WRITER   lays out the node the writer starts from
//   crash_writer run WRITER       runs the writer once; exit 0 when it answered success
//
// crash_states.py runs "run" under strace and builds every state a crash could leave from
// what it recorded. Between two calls of a writer made of several, "run" marks the step
// with a failed access() of kStepMark, which the trace shows: the file as it is at a step
// is a version a crash may leave. The writers "seeded-no-sync" and "seeded-rename-first"
// are rewrites with a known fault, for the tier's check of itself.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "base/fixed_paths.h"
#include "kit/ha_node.h"
#include "kit/test_root.h"
#include "kovaha_conf.h"
#include "kovaha_crm.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"
#include "kovaha_sync.h"

// The library's whole-second waits (the bootstrap's) return at once, as in the harness.
extern "C" __attribute__((visibility("default"))) unsigned int sleep(unsigned int) { return 0; }

namespace {

using kovaha::kit::WriteFixed;

constexpr char kStepMark[] = "/KOVAHA-CRASH-STEP";
constexpr char kQueue[] = "/var/lib/queue";
constexpr char kPeerRequest[] = "/tmp/ha/req";
constexpr char kSeeded[] = "/var/lib/seeded.conf";
constexpr int kCrmResourceNothing = 234;  // crm_resource --list-raw with no resource

std::string Root() {
  const char *root = getenv("KOVAHA_SANDBOX_ROOT");
  return root != nullptr ? root : "";
}

std::string At(const char *fixed) { return Root() + fixed; }

void Step() { (void)access(kStepMark, F_OK); }

bool Fail(const char *what) {
  fprintf(stderr, "crash_writer: %s: %s\n", what, strerror(errno));
  return false;
}

// A tool of the sandbox as a small shell script.
bool Script(const char *fixed, const std::string &body) {
  return WriteFixed(Root(), fixed, "#!/bin/sh\n" + body + "\n", 0755);
}

// The node every writer starts from: nodeA of a running pair whose cache holds the other
// node's name, with one earlier rewrite of ha.conf and of the cache behind it (so their
// rewrite locks exist, as on any node that has run for a while).
bool PrepareNode() {
  const std::string root = Root();
  if (!kovaha::kit::LayOutTestRoot(root) || !kovaha::kit::BeNodeAOfRunningPair(root, {{"host0", "nodeA"},
                                                                                      {"host1", "nodeB"},
                                                                                      {"is_hybrid", "true"},
                                                                                      {"ip0", "10.0.0.1"},
                                                                                      {"ip1", "10.0.0.2"},
                                                                                      {"ha_hostname", "nodeA"},
                                                                                      {"mac1_0", "52:54:00:00:00:02"}}))
    return Fail("lay out the node");
  char value[64];
  if (KOVAHASetConf(HA_CONF_HOST0, 0, "nodeA") != 0 || KOVAHAGetConf(HA_CONF_HOST1, 0, value, sizeof value) != 0 ||
      KOVAHAGetConf(HA_CONF_HOSTNAME, 0, value, sizeof value) != 0)
    return Fail("fill the cache");
  return Script(kovaha::kPathCrmNode, "exit 0");
}

bool PrepareSeeded() { return kovaha::kit::WriteFileAt(At(kSeeded), "old=\"1\"\n"); }

// A rewrite that renames its temporary file into place without syncing it first.
bool SeededNoSync() {
  const std::string path = At(kSeeded);
  const std::string temp = path + ".XXXXXX";
  std::string name = temp;
  int fd = mkostemp(&name[0], O_CLOEXEC);
  const char text[] = "new=\"2\"\n";
  if (fd < 0 || write(fd, text, sizeof text - 1) != static_cast<ssize_t>(sizeof text - 1)) return false;
  close(fd);
  if (rename(name.c_str(), path.c_str()) != 0) return false;
  int dir = open(At("/var/lib").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(dir);
  close(dir);
  return true;
}

// A rewrite that renames its (synced, empty) temporary file into place before writing it.
bool SeededRenameFirst() {
  const std::string path = At(kSeeded);
  std::string name = path + ".XXXXXX";
  int fd = mkostemp(&name[0], O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0 || rename(name.c_str(), path.c_str()) != 0) return false;
  int dir = open(At("/var/lib").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(dir);
  close(dir);
  const char text[] = "new=\"2\"\n";
  const bool written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) && fsync(fd) == 0;
  close(fd);
  return written;
}

struct Writer {
  std::function<bool()> prepare;
  std::function<bool()> run;
};

const std::map<std::string, Writer> &Writers() {
  static const std::map<std::string, Writer> writers = {
      {"set-conf", {PrepareNode, [] { return KOVAHASetConf(HA_CONF_HOST1, 0, "nodeC") == 0; }}},
      {"record",
       {PrepareNode,
        [] {
          HA_CONF_STRUCT conf;
          memset(&conf, 0, sizeof conf);
          if (HAConfStructGet(&conf) != 0) return false;
          snprintf(conf.host1, sizeof conf.host1, "%s", "nodeD");
          return HAConfStructSet(&conf) == 0;
        }}},
      {"reset",
       {[] {
          return PrepareNode() && kovaha::kit::SymlinkAt(At(kovaha::kPathCp), "/bin/cp") &&
                 WriteFixed(Root(), kovaha::kPathHaConfDefaults, "host0=\"\"\nhost1=\"\"\nha_if_main=\"eth0\"\n");
        },
        [] { return KOVAHAResetConf() == 0; }}},
      {"clean-remote", {PrepareNode, [] { return KOVAHACleanConfRemote() == 0; }}},
      {"first-line",
       {[] { return PrepareNode() && WriteFixed(Root(), kQueue, "first\nsecond\nthird\n"); },
        [] {
          char line[64];
          return FileRemoveFirstLine(At(kQueue).c_str(), line, sizeof line) == 0;
        }}},
      {"peer-message",
       {[] { return PrepareNode() && WriteFixed(Root(), kPeerRequest, "HostName=nodeA\nLogType=1\n"); },
        [] {
          char msg[] = "LOGREQ  ";
          return SendAisMsg(msg, 8, At(kPeerRequest).c_str()) == 0;
        }}},
      {"password-files",
       {[] {
          return PrepareNode() && WriteFixed(Root(), kovaha::kPathRsyncPassword, "1", 0600) &&
                 WriteFixed(Root(), kovaha::kPathRsyncSecrets, "root:1", 0600);
        },
        [] { return HASystemSyncGenPWFile(42) == 0; }}},
      {"command-file",
       {[] {
          // The shell's load of the command file makes the resources appear.
          const std::string loaded = At("/var/lib/loaded");
          return PrepareNode() && Script(kovaha::kPathCrm, "[ \"$1\" = -f ] && : > '" + loaded + "'; exit 0") &&
                 Script(kovaha::kPathCrmResource,
                        "[ -e '" + loaded + "' ] || exit " + std::to_string(kCrmResourceNothing) +
                            "\nprintf 'DUMMY_START\\nDUMMY_END\\nSERV\\nFS\\nIP\\nCONF_SYNC_:0\\nCONF_SYNC_:1\\n"
                            "CHECKPOINT_LAST_:0\\nCHECKPOINT_LAST_:1\\nINFO_SET_:0\\nINFO_SET_:1\\nDRBD_:0\\nDRBD_:1\\n"
                            "PING_SERVER_:0\\nPING_SERVER_:1\\n'");
        },
        [] {
          unlink(At("/var/lib/loaded").c_str());
          return HACrmConfInit(FALSE) == 0;
        }}},
      {"host-identity", {PrepareNode, [] { return KOVAHASetHAHostname("nodeA2") == 0; }}},
      {"markers",
       {[] {
          // The folder is the operation locks' to make.
          return PrepareNode() && kovaha::kit::MakeDirs(At("/tmp/ha")) &&
                 HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_SECONDARY) == 0;
        },
        [] {
          bool ok = HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY) == 0;
          Step();
          ok = HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_SECONDARY) == 0 && ok;
          Step();
          return HANoSpaceFakeDRBDRoleSet(FAKE_DRBD_ROLE_PRIMARY) == 0 && ok;
        }}},
      {"seeded-no-sync", {PrepareSeeded, SeededNoSync}},
      {"seeded-rename-first", {PrepareSeeded, SeededRenameFirst}},
  };
  return writers;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || Root().empty() || Writers().count(argv[2]) == 0 ||
      (strcmp(argv[1], "prepare") != 0 && strcmp(argv[1], "run") != 0)) {
    fprintf(stderr, "usage: KOVAHA_SANDBOX_ROOT=DIR crash_writer prepare|run WRITER\n");
    return 2;
  }
  const Writer &writer = Writers().at(argv[2]);
  return (strcmp(argv[1], "prepare") == 0 ? writer.prepare() : writer.run()) ? 0 : 1;
}
