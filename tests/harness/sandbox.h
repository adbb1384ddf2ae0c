// SPDX-License-Identifier: LGPL-2.1-or-later
// SandboxTest: the fixture base of every test that touches a fixed path.
//
// SetUp makes a fresh root directory, the kit's test root (kit/test_root.h, under $TMPDIR
// or /tmp), and sets KOVAHA_SANDBOX_ROOT to it, so the testing build puts every fixed path
// under it; TearDown removes the whole tree (set KOVAHA_KEEP_SANDBOX=1 to keep it; its place
// is printed). The root starts with the directories every system has: /tmp (mode 1777),
// /etc, /usr/bin, /var/lib and /var/run; the HA shortcuts write what kit/ha_node.h writes. A fixture that overrides
// SetUp/TearDown calls the base's first/last.
//
// Every helper takes a FIXED path, as the library names it ("/tmp/.ha.running"), and works
// on its place under the root. Helpers that cannot do their job record a test failure.
// The harness keeps its own files in "<root>/.kovaha-harness"; the fixed tree never sees them.
#ifndef KOVAHA_TESTS_HARNESS_SANDBOX_H
#define KOVAHA_TESTS_HARNESS_SANDBOX_H

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/fake_tool.h"

namespace kovaha::test {

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- Files -------------------------------------------------------------------------
  // The sandbox root, e.g. "/tmp/kovaha-sandbox-Ab12Cd".
  const std::string &Root() const { return root_; }
  // Where a fixed path lies in this sandbox: Root() + fixed.
  std::string Path(const std::string &fixed) const;
  // Writes content (creating missing parent directories), then sets mode exactly.
  void WriteFile(const std::string &fixed, const std::string &content, mode_t mode = 0644);
  // The file's whole content; a missing file is a test failure and reads as "".
  std::string ReadFile(const std::string &fixed) const;
  // True if anything is there, a dangling symbolic link included.
  bool Exists(const std::string &fixed) const;
  // Permission bits (e.g. 0644) of the file a path names, or -1 when there is none.
  int FileMode(const std::string &fixed) const;
  // Names in a directory, sorted, without "." and ".."; empty when it is missing.
  std::vector<std::string> ListDir(const std::string &fixed) const;
  // Creates a directory and its missing parents; mode applies to the last one.
  void MakeDir(const std::string &fixed, mode_t mode = 0755);
  // Plants a symbolic link at a fixed path (target is used as given).
  void Symlink(const std::string &fixed, const std::string &target);
  // Removes a file, link or whole directory tree; nothing there is fine.
  void Remove(const std::string &fixed);

  // ---- HA domain shortcuts -----------------------------------------------------------
  // Creates "/tmp/.ha.running": HA counts as enabled.
  void EnableHa();
  // Writes both cluster daemons' pid files, naming this process unless told other pids:
  // Corosync and Pacemaker count as running.
  void MarkClusterStackRunning(pid_t corosync = getpid(), pid_t pacemakerd = getpid());
  // Writes this node's own host name to "/tmp/.ha.hostname.original" (the bare name).
  void SetOwnHostname(const std::string &name);
  // Writes "/usr/kova/kovaha/etc/ha.conf" as key="value" lines in the order given.
  void WriteHaConf(const std::vector<std::pair<std::string, std::string>> &pairs);
  // The usual start of a cluster test: HA enabled, the cluster stack running, this machine
  // is nodeA, and ha.conf holds conf (by default the pair nodeA as host0 and nodeB as host1).
  void BeNodeAOfRunningPair(const std::vector<std::pair<std::string, std::string>> &conf = {{"host0", "nodeA"},
                                                                                            {"host1", "nodeB"}});

  // ---- Fake tools (fake_tool.h) ------------------------------------------------------
  // Puts the fake tool at a fixed path, e.g. "/usr/bin/crm_mon"; installing it again gives
  // the same FakeTool. It lives as long as the test case.
  FakeTool &InstallFakeTool(const std::string &fixed);
  // Every run of any fake tool (or of one), in order.
  std::vector<ToolCall> ToolCalls() const;
  std::vector<ToolCall> ToolCalls(const std::string &fixed) const;
  // Forgets the runs so far; scripts and their call counts stay.
  void ClearToolCalls();
  // The runs of fake tools that were started holding a descriptor above 2, one line each
  // ("/usr/bin/crm: 5 -> /tmp/ha.lsyncd.lock"), taken so that TearDown does not count them.
  // TearDown fails every test that leaves any: whatever runs a tool must not leak into it.
  std::vector<std::string> TakeInheritedDescriptors();

  // ---- Real Pacemaker (real_pacemaker.h) -----------------------------------------------
  // Puts a tool slot at a fixed path that runs the real tool, e.g.
  // BindRealTool("/usr/bin/cibadmin", "/usr/sbin/cibadmin"). The runs are logged like any
  // fake's, and always get CIB_file=CibPath(), whatever environment the library gives them.
  FakeTool &BindRealTool(const std::string &fixed, const std::string &real);
  // Creates the per-test file CIB (an empty configuration from "cibadmin --empty") at
  // CibPath() and sets CIB_file to it for this process and its children.
  void UseFileCib();
  // Root() + "/cib.xml".
  std::string CibPath() const;

 private:
  std::string root_;
  std::map<std::string, std::unique_ptr<FakeTool>> tools_;
};

}  // namespace kovaha::test

#endif
