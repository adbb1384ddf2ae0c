// SPDX-License-Identifier: LGPL-2.1-or-later
#include "harness/sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kit/file_io.h"
#include "kit/ha_node.h"
#include "kit/test_root.h"

namespace kovaha::test {
namespace fileio = kit::fileio;
namespace {

std::string ErrnoText() { return strerror(errno); }

}  // namespace

void SandboxTest::SetUp() {
  root_ = kit::MakeTestRoot(kit::TempParent(), "kovaha-sandbox-");
  // FAIL returns at once and root_ stays empty, which tells TearDown that there is no tree to
  // check or remove.
  if (root_.empty()) FAIL() << "making a sandbox under " << kit::TempParent() << ": " << ErrnoText();
  setenv(kovaha::kSandboxRootVariable, root_.c_str(), 1);
  unsetenv("CIB_file");  // real tools must never reach a CIB outside the sandbox
  if (!kit::MakeDirs(fake::StateDir(root_))) ADD_FAILURE() << "mkdir " << fake::StateDir(root_) << ": " << ErrnoText();
}

void SandboxTest::TearDown() {
  if (!root_.empty()) {
    // This must come before the tree is removed, because the harness keeps its records under the
    // root.
    for (const std::string &run : TakeInheritedDescriptors()) ADD_FAILURE() << "a tool inherited descriptors: " << run;
  }
  // Unset even after a failed SetUp, so that no later code in this process is pointed at a root
  // that is gone.
  unsetenv(kovaha::kSandboxRootVariable);
  unsetenv("CIB_file");
  tools_.clear();
  if (root_.empty()) return;
  const char *keep = getenv("KOVAHA_KEEP_SANDBOX");
  if (keep != nullptr && strcmp(keep, "1") == 0) {
    fprintf(stderr, "sandbox kept at %s\n", root_.c_str());
  } else if (!kit::RemoveTree(root_)) {
    // Leftovers only give a warning; they do not change the test's result.
    fprintf(stderr, "warning: could not remove all of sandbox %s\n", root_.c_str());
  }
  root_.clear();
}

// Plain joining, so fixed must start with a slash: with root "/tmp/s", "etc" would give
// "/tmp/setc", a place outside the sandbox.
std::string SandboxTest::Path(const std::string &fixed) const { return root_ + fixed; }

void SandboxTest::WriteFile(const std::string &fixed, const std::string &content, mode_t mode) {
  if (!kit::WriteFixed(root_, fixed, content, mode)) ADD_FAILURE() << "write " << Path(fixed) << ": " << ErrnoText();
}

std::string SandboxTest::ReadFile(const std::string &fixed) const {
  const std::string path = Path(fixed);
  // Close-on-exec keeps this descriptor out of any tool started meanwhile, which TearDown would
  // report as a leak.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    ADD_FAILURE() << "open " << path << ": " << ErrnoText();
    return "";
  }
  std::string content;
  fileio::ReadAll(fd.get(), &content);
  return content;
}

bool SandboxTest::Exists(const std::string &fixed) const {
  struct stat st;
  // lstat looks at the link itself, so a dangling one counts as present; FileMode uses stat and
  // reports on the link's target.
  return lstat(Path(fixed).c_str(), &st) == 0;
}

int SandboxTest::FileMode(const std::string &fixed) const {
  struct stat st;
  if (stat(Path(fixed).c_str(), &st) != 0) return -1;
  // The mask drops the file type and keeps the setuid, setgid and sticky bits: 041777 for a sticky
  // directory becomes 01777.
  return st.st_mode & 07777;
}

std::vector<std::string> SandboxTest::ListDir(const std::string &fixed) const {
  std::vector<std::string> names;
  if (DIR *dir = opendir(Path(fixed).c_str())) {
    while (struct dirent *e = readdir(dir)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

void SandboxTest::MakeDir(const std::string &fixed, mode_t mode) {
  const std::string path = Path(fixed);
  // The umask can take bits away when a directory is made; chmod then sets the mode exactly, on
  // the last directory alone.
  if (!kit::MakeDirs(path) || chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "mkdir " << path << ": " << ErrnoText();
  }
}

// Only the link's own place is put under the root. An absolute target is not, which
// InstallFakeTool relies on to reach the fake tool's program; a link to a sandbox file needs
// Path() around its target.
void SandboxTest::Symlink(const std::string &fixed, const std::string &target) {
  const std::string path = Path(fixed);
  if (!kit::SymlinkAt(path, target)) {
    ADD_FAILURE() << "symlink " << path << " -> " << target << ": " << ErrnoText();
  }
}

void SandboxTest::Remove(const std::string &fixed) {
  if (!kit::RemoveTree(Path(fixed))) ADD_FAILURE() << "remove " << Path(fixed) << ": " << ErrnoText();
}

// Like the four methods after it, this leaves the writing to a kit function that is given the
// root, and turns a false result into a non-fatal failure, so the test body runs on.
void SandboxTest::EnableHa() {
  if (!kit::EnableHa(root_)) ADD_FAILURE() << "write " << Path(kovaha::kPathHaRunning) << ": " << ErrnoText();
}

void SandboxTest::MarkClusterStackRunning(pid_t corosync, pid_t pacemakerd) {
  if (!kit::MarkClusterStackRunning(root_, corosync, pacemakerd)) {
    ADD_FAILURE() << "write the cluster daemons' pid files under " << root_ << ": " << ErrnoText();
  }
}

void SandboxTest::SetOwnHostname(const std::string &name) {
  if (!kit::SetOwnHostname(root_, name)) {
    ADD_FAILURE() << "write " << Path(kovaha::kPathHostnameOriginalTmp) << ": " << ErrnoText();
  }
}

void SandboxTest::WriteHaConf(const std::vector<std::pair<std::string, std::string>> &pairs) {
  if (!kit::WriteHaConf(root_, pairs)) ADD_FAILURE() << "write " << Path(kovaha::kPathHaConf) << ": " << ErrnoText();
}

void SandboxTest::BeNodeAOfRunningPair(const std::vector<std::pair<std::string, std::string>> &conf) {
  if (!kit::BeNodeAOfRunningPair(root_, conf)) ADD_FAILURE() << "lay out nodeA under " << root_ << ": " << ErrnoText();
}

FakeTool &SandboxTest::InstallFakeTool(const std::string &fixed) {
  // operator[] adds a null pointer for a path not seen before, so null means not installed yet,
  // and assigning through the reference fills the map's entry.
  std::unique_ptr<FakeTool> &tool = tools_[fixed];
  if (tool == nullptr) {
    // Has to come before Symlink, since afterwards the tool's own link would be found here.
    if (Exists(fixed)) ADD_FAILURE() << "a file is in the way of fake tool " << fixed;
    Symlink(fixed, KOVAHA_FAKE_TOOL_PATH);
    tool = std::make_unique<FakeTool>(root_, fixed);
    tool->Reset();
  }
  // The map owns the tool on the heap, so this reference stays good while others are installed,
  // until TearDown clears the map.
  return *tool;
}

std::vector<ToolCall> SandboxTest::ToolCalls() const { return fake::ReadCallLog(root_); }

std::vector<ToolCall> SandboxTest::ToolCalls(const std::string &fixed) const {
  std::vector<ToolCall> calls;
  // The full list is a temporary that lives as long as the loop, so its elements can be moved out
  // instead of copied.
  for (ToolCall &c : ToolCalls()) {
    // The whole path must be equal: asking for "/usr/bin/crm" does not bring in runs of
    // "/usr/bin/crm_mon".
    if (c.tool == fixed) calls.push_back(std::move(c));
  }
  return calls;
}

void SandboxTest::ClearToolCalls() { fake::ClearCallLog(root_); }

std::vector<std::string> SandboxTest::TakeInheritedDescriptors() { return fake::TakeInheritedDescriptors(root_); }

}  // namespace kovaha::test
