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
#include "harness/file_io.h"

namespace kovaha::test {
namespace {

std::string ErrnoText() { return strerror(errno); }

// Creates every missing directory of path (the whole path, not just its parent).
bool MakeDirs(const std::string &path, mode_t mode) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string ParentOf(const std::string &path) { return path.substr(0, path.find_last_of('/')); }

// Removes a tree even where a test left directories without write or search rights.
bool RemoveTree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  chmod(path.c_str(), 0700);
  bool ok = true;
  if (DIR *dir = opendir(path.c_str())) {
    while (struct dirent *e = readdir(dir)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      ok = RemoveTree(path + "/" + e->d_name) && ok;
    }
    closedir(dir);
  }
  return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

void SandboxTest::SetUp() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                        "/kovaha-sandbox-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    FAIL() << "mkdtemp " << pattern << ": " << ErrnoText();
  }
  root_ = pattern;
  chmod(root_.c_str(), 0755);  // children that drop privileges must still reach their files
  setenv(kovaha::kSandboxRootVariable, root_.c_str(), 1);
  unsetenv("CIB_file");  // real tools must never reach a CIB outside the sandbox
  MakeDirs(fake::StateDir(root_), 0755);
  for (const char *dir : {"/etc", "/usr/bin", "/var/lib", "/var/run"}) MakeDir(dir);
  MakeDir("/tmp", 01777);
}

void SandboxTest::TearDown() {
  if (!root_.empty()) {
    for (const std::string &run : TakeInheritedDescriptors()) ADD_FAILURE() << "a tool inherited descriptors: " << run;
  }
  unsetenv(kovaha::kSandboxRootVariable);
  unsetenv("CIB_file");
  tools_.clear();
  if (root_.empty()) return;
  const char *keep = getenv("KOVAHA_KEEP_SANDBOX");
  if (keep != nullptr && strcmp(keep, "1") == 0) {
    fprintf(stderr, "sandbox kept at %s\n", root_.c_str());
  } else if (!RemoveTree(root_)) {
    fprintf(stderr, "warning: could not remove all of sandbox %s\n", root_.c_str());
  }
  root_.clear();
}

std::string SandboxTest::Path(const std::string &fixed) const { return root_ + fixed; }

void SandboxTest::WriteFile(const std::string &fixed, const std::string &content, mode_t mode) {
  const std::string path = Path(fixed);
  if (!MakeDirs(ParentOf(path), 0755)) {
    ADD_FAILURE() << "mkdir for " << path << ": " << ErrnoText();
    return;
  }
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    ADD_FAILURE() << "open " << path << ": " << ErrnoText();
    return;
  }
  if (!fileio::WriteAll(fd.get(), content) || fchmod(fd.get(), mode) != 0) {
    ADD_FAILURE() << "write " << path << ": " << ErrnoText();
  }
}

std::string SandboxTest::ReadFile(const std::string &fixed) const {
  const std::string path = Path(fixed);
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
  return lstat(Path(fixed).c_str(), &st) == 0;
}

int SandboxTest::FileMode(const std::string &fixed) const {
  struct stat st;
  if (stat(Path(fixed).c_str(), &st) != 0) return -1;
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
  std::sort(names.begin(), names.end());
  return names;
}

void SandboxTest::MakeDir(const std::string &fixed, mode_t mode) {
  const std::string path = Path(fixed);
  if (!MakeDirs(path, 0755) || chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "mkdir " << path << ": " << ErrnoText();
  }
}

void SandboxTest::Symlink(const std::string &fixed, const std::string &target) {
  const std::string path = Path(fixed);
  if (!MakeDirs(ParentOf(path), 0755) || symlink(target.c_str(), path.c_str()) != 0) {
    ADD_FAILURE() << "symlink " << path << " -> " << target << ": " << ErrnoText();
  }
}

void SandboxTest::Remove(const std::string &fixed) {
  if (!RemoveTree(Path(fixed))) ADD_FAILURE() << "remove " << Path(fixed) << ": " << ErrnoText();
}

void SandboxTest::EnableHa() { WriteFile(kovaha::kPathHaRunning, ""); }

void SandboxTest::MarkClusterStackRunning(pid_t corosync, pid_t pacemakerd) {
  WriteFile(kovaha::kPathCorosyncPid, std::to_string(corosync) + "\n");
  WriteFile(kovaha::kPathPacemakerPid, std::to_string(pacemakerd) + "\n");
}

void SandboxTest::SetOwnHostname(const std::string &name) {
  WriteFile(kovaha::kPathHostnameOriginalTmp, name);
}

void SandboxTest::WriteHaConf(const std::vector<std::pair<std::string, std::string>> &pairs) {
  std::string text;
  for (const auto &[key, value] : pairs) text += key + "=\"" + value + "\"\n";
  WriteFile(kovaha::kPathHaConf, text);
}

void SandboxTest::BeNodeAOfRunningPair(const std::vector<std::pair<std::string, std::string>> &conf) {
  EnableHa();
  MarkClusterStackRunning();
  SetOwnHostname("nodeA");
  WriteHaConf(conf);
}

FakeTool &SandboxTest::InstallFakeTool(const std::string &fixed) {
  std::unique_ptr<FakeTool> &tool = tools_[fixed];
  if (tool == nullptr) {
    if (Exists(fixed)) ADD_FAILURE() << "a file is in the way of fake tool " << fixed;
    Symlink(fixed, KOVAHA_FAKE_TOOL_PATH);
    tool = std::make_unique<FakeTool>(root_, fixed);
    tool->Reset();
  }
  return *tool;
}

std::vector<ToolCall> SandboxTest::ToolCalls() const { return fake::ReadCallLog(root_); }

std::vector<ToolCall> SandboxTest::ToolCalls(const std::string &fixed) const {
  std::vector<ToolCall> calls;
  for (ToolCall &c : ToolCalls()) {
    if (c.tool == fixed) calls.push_back(std::move(c));
  }
  return calls;
}

void SandboxTest::ClearToolCalls() { fake::ClearCallLog(root_); }

std::vector<std::string> SandboxTest::TakeInheritedDescriptors() { return fake::TakeInheritedDescriptors(root_); }

}  // namespace kovaha::test
