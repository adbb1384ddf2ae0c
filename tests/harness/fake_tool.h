// SPDX-License-Identifier: LGPL-2.1-or-later
// Fake tools: one program (kovaha_fake_tool) stands in for every cluster tool, the IP agent
// and the service script. SandboxTest::InstallFakeTool(fixed) puts it at the tool's place in
// the sandbox and gives back the FakeTool that scripts its answers. Every run is logged:
// SandboxTest::ToolCalls() gives {tool, argv, env, files} per run, in call order.
//
// Responses answer calls in order; each answers `times` calls and the last one answers every
// call after that. With none, a run prints nothing and exits 0.
//
//   FakeTool &mon = InstallFakeTool("/usr/bin/crm_mon");
//   mon.Reply("", 1, /*times=*/3)              // the first three calls fail ...
//      .Reply("nodeA: ONLINE\n", 0);           // ... then this, for ever
//   InstallFakeTool(kPathIpAgent).Die(SIGKILL);
//   InstallFakeTool("/usr/bin/crm_node").Reply("", 0).AlsoWrite("/tmp/ha/ha_kovalog_resp", "ok");
//   InstallFakeTool(kPathServiceScript).RunShell("echo \"$@\" >&2; exit 3");
//   InstallFakeTool("/usr/bin/crm").CaptureArgFile(2);   // keep the file of "crm -f FILE"
//
// A script is rewritten at each call of these methods, so a test may add responses between
// runs of the code under test.
#ifndef KOVAHA_TESTS_HARNESS_FAKE_TOOL_H
#define KOVAHA_TESTS_HARNESS_FAKE_TOOL_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "harness/fake_tool_format.h"

namespace kovaha::test {

// One run of a fake tool.
struct ToolCall {
  std::string tool;               // the fixed path it was installed at, e.g. "/usr/bin/crm_mon"
  std::vector<std::string> argv;  // exactly as it was started, argv[0] included
  std::vector<std::string> env;   // its whole environment, "NAME=value", in order
  // Content of each file a CaptureArgFile index named, by the path as it was passed (without
  // a "-fIlE-:" in front); a path that could not be read is absent.
  std::map<std::string, std::string> files;
};

class FakeTool {
 public:
  // ---- Responses, in call order ----
  // Prints out on standard output and exits with exit_code.
  FakeTool &Reply(const std::string &out, int exit_code = 0, int times = 1);
  // Dies by the signal (no core file).
  FakeTool &Die(int signal, int times = 1);
  // Runs "/bin/sh -c script <fixed path> <argv[1]>..." in its place: "$@" are the arguments.
  FakeTool &RunShell(const std::string &script, int times = 1);
  // Runs program (argv[0] and the rest kept as they came) with the call's environment plus
  // extra_env ("NAME=value", replacing an entry of the same name).
  FakeTool &RunProgram(const std::string &program, const std::vector<std::string> &extra_env = {}, int times = 1);

  // ---- Additions to the response added last (or to a new Reply("") when there is none) ----
  // Also prints text on standard error.
  FakeTool &WithStderr(const std::string &text);
  // Also writes content to a fixed path (in the sandbox), with exactly this mode.
  FakeTool &AlsoWrite(const std::string &fixed, const std::string &content, mode_t mode = 0644);
  // Also removes the file at a fixed path (nothing there is fine).
  FakeTool &AlsoRemove(const std::string &fixed);
  // Also answers a log request as the peer's receiver does: argv[4] must be "-fIlE-:" and the
  // path of a file whose first line is "LOGREQ  " and which holds the keys HostName, LogType,
  // LogClass, User and Event; then the answer file "/tmp/ha/ha_kovalog_resp" gets content
  // ("", "FAIL    reason", ...). A request that does not check out gets no answer: the run
  // prints why on standard error and exits 3.
  FakeTool &AlsoAnswerLogRequest(const std::string &content);

  // ---- For every call ----
  // Keeps the content of the file named by argv[index] (or by the file reference
  // "-fIlE-:PATH" there) in ToolCall::files, read as the tool runs (the library may remove
  // the file afterwards).
  FakeTool &CaptureArgFile(int index);
  // Forgets every response and capture and counts calls from zero again.
  FakeTool &Reset();

  // Made by SandboxTest::InstallFakeTool.
  FakeTool(std::string root, std::string fixed);

 private:
  std::vector<fake::Record> &LastStep();
  void AddStep(int times, std::vector<fake::Record> parts);
  void Save();  // rewrites the script file

  std::string root_;
  std::string fixed_;
  std::vector<int> captures_;
  std::vector<std::pair<int, std::vector<fake::Record>>> steps_;  // times, parts
};

namespace fake {
// Every call in the log of the sandbox at root, in order (SandboxTest::ToolCalls uses it).
std::vector<ToolCall> ReadCallLog(const std::string &root);
// Empties that log; call counts and scripts stay.
void ClearCallLog(const std::string &root);
// The descriptors above 2 that runs in the sandbox at root were started with, one line per
// run ("/usr/bin/crm_mon: 3 -> /tmp/x"), and forgets them.
std::vector<std::string> TakeInheritedDescriptors(const std::string &root);
}  // namespace fake

}  // namespace kovaha::test

#endif
