// SPDX-License-Identifier: LGPL-2.1-or-later
#include "harness/fake_tool.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>

#include <utility>

#include "base/fixed_paths.h"
#include "base/unique_fd.h"
#include "kit/file_io.h"

namespace kovaha::test {
namespace fileio = kit::fileio;
namespace {

using fake::Encode;
using fake::Record;

// Holds the sandbox's fake-tool lock for a scope.
class StateLock {
 public:
  // A lock that can't be had fails the running test but doesn't stop it: the scope goes on without
  // the lock.
  StateLock(const std::string &root, int how) : fd_(fake::LockState(root, how)) {
    if (!fd_.valid()) ADD_FAILURE() << "lock in " << fake::StateDir(root) << ": " << strerror(errno);
  }

 private:
  kovaha::UniqueFd fd_;
};

// Callers hold the exclusive StateLock, as the file is truncated and rewritten in place. They
// ignore the result, so a failed write shows only as a test failure.
bool Replace(const std::string &path, const std::string &content) {
  if (fileio::WriteFile(path, content, O_TRUNC, 0644)) return true;
  ADD_FAILURE() << "write " << path << ": " << strerror(errno);
  return false;
}

// The file's content; "" when there is none.
std::string ReadAll(const std::string &path) {
  std::string content;
  fileio::ReadAll(path, &content);
  return content;
}

// No leading zero: 0644 becomes "644".
std::string Octal(mode_t mode) {
  char buf[16];
  snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(mode));
  return buf;
}

}  // namespace

FakeTool::FakeTool(std::string root, std::string fixed) : root_(std::move(root)), fixed_(std::move(fixed)) {}

FakeTool &FakeTool::Reply(const std::string &out, int exit_code, int times) {
  AddStep(times, {{"out", {out}}, {"exit", {std::to_string(exit_code)}}});
  return *this;
}

FakeTool &FakeTool::Die(int signal, int times) {
  AddStep(times, {{"signal", {std::to_string(signal)}}});
  return *this;
}

FakeTool &FakeTool::RunShell(const std::string &script, int times) {
  // The first field is the program to run, the rest its argv. After "-c script" the shell takes
  // the next word as $0, so fixed_ goes there and "$@" starts at the call's own first argument.
  AddStep(times, {{"exec", {"/bin/sh", "/bin/sh", "-c", script, fixed_}}});
  return *this;
}

FakeTool &FakeTool::RunProgram(const std::string &program, const std::vector<std::string> &extra_env, int times) {
  std::vector<Record> parts;
  // The setenv records go ahead of exec, since nothing in the step can follow a successful exec.
  for (const std::string &e : extra_env) parts.push_back({"setenv", {e}});
  parts.push_back({"exec", {program}});
  AddStep(times, std::move(parts));
  return *this;
}

FakeTool &FakeTool::WithStderr(const std::string &text) {
  // Additions go in at the front because a step ends with its exit, signal or exec record. The
  // addition made last therefore comes first: "err" before "out" and "exit".
  LastStep().insert(LastStep().begin(), {"err", {text}});
  Save();
  return *this;
}

FakeTool &FakeTool::AlsoWrite(const std::string &fixed, const std::string &content, mode_t mode) {
  LastStep().insert(LastStep().begin(), {"write", {root_ + fixed, content, Octal(mode)}});
  Save();
  return *this;
}

FakeTool &FakeTool::AlsoRemove(const std::string &fixed) {
  LastStep().insert(LastStep().begin(), {"remove", {root_ + fixed}});
  Save();
  return *this;
}

FakeTool &FakeTool::AlsoAnswerLogRequest(const std::string &content) {
  LastStep().insert(LastStep().begin(), {"logreq", {root_ + kPathLogResponse, content}});
  Save();
  return *this;
}

FakeTool &FakeTool::CaptureArgFile(int index) {
  captures_.push_back(index);
  Save();
  return *this;
}

FakeTool &FakeTool::Reset() {
  // Both files change under one hold of the lock. Save() takes that lock itself, so the empty
  // script is written directly here.
  captures_.clear();
  steps_.clear();
  StateLock lock(root_, LOCK_EX);
  Replace(fake::CountPath(root_, fixed_), "0");
  Replace(fake::ScriptPath(root_, fixed_), "");
  return *this;
}

std::vector<Record> &FakeTool::LastStep() {
  // The default step equals Reply(""). The reference returned holds only until steps_ next
  // changes.
  if (steps_.empty()) steps_.push_back({1, {{"out", {""}}, {"exit", {"0"}}}});
  return steps_.back().second;
}

void FakeTool::AddStep(int times, std::vector<Record> parts) {
  steps_.emplace_back(times, std::move(parts));
  Save();
}

// Rebuilds the whole script, captures first. Reply("", 1, 3) becomes step 3, out "", exit 1. The
// call count is left alone, so responses added between runs don't start the sequence over.
void FakeTool::Save() {
  std::string script;
  for (int index : captures_) script += Encode("capture", {std::to_string(index)});
  for (const auto &[times, parts] : steps_) {
    script += Encode("step", {std::to_string(times)});
    for (const Record &r : parts) script += Encode(r.key, r.fields);
  }
  StateLock lock(root_, LOCK_EX);
  Replace(fake::ScriptPath(root_, fixed_), script);
}

namespace fake {

std::vector<ToolCall> ReadCallLog(const std::string &root) {
  std::string text;
  {
    StateLock lock(root, LOCK_SH);
    text = ReadAll(CallLogPath(root));
  }
  std::vector<ToolCall> calls;
  for (Record &r : Decode(text)) {
    // A "call" record opens an entry and the records after it fill that entry; those ahead of the
    // first call are dropped, having no entry to go to.
    if (r.key == "call") {
      calls.emplace_back();
      if (!r.fields.empty()) calls.back().tool = r.fields[0];
    } else if (calls.empty()) {
      continue;
    } else if (r.key == "argv") {
      calls.back().argv = std::move(r.fields);
    } else if (r.key == "env") {
      calls.back().env = std::move(r.fields);
    } else if (r.key == "file" && r.fields.size() == 2) {
      calls.back().files[r.fields[0]] = r.fields[1];
    }
  }
  return calls;
}

void ClearCallLog(const std::string &root) {
  StateLock lock(root, LOCK_EX);
  Replace(CallLogPath(root), "");
}

std::vector<std::string> TakeInheritedDescriptors(const std::string &root) {
  std::string text;
  {
    // Exclusive even for the read: reading and emptying in one hold keeps a record added in
    // between from being lost.
    StateLock lock(root, LOCK_EX);
    text = ReadAll(InheritedPath(root));
    if (!text.empty()) Replace(InheritedPath(root), "");
  }
  std::vector<std::string> runs;
  for (const Record &r : Decode(text)) {
    if (r.key != "inherited" || r.fields.empty()) continue;
    std::string line = r.fields[0] + ":";
    // Fields "/usr/bin/crm_mon", "3 -> /tmp/x", "4 -> /tmp/y" give "/usr/bin/crm_mon: 3 -> /tmp/x,
    // 4 -> /tmp/y".
    for (size_t i = 1; i < r.fields.size(); ++i) line += (i > 1 ? ", " : " ") + r.fields[i];
    runs.push_back(line);
  }
  return runs;
}

}  // namespace fake
}  // namespace kovaha::test
