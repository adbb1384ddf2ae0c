// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs kovahactl-testing in the test case's sandbox and keeps its exit status, standard
// output and standard error apart.
#ifndef KOVAHA_TESTS_KOVAHACTL_KOVAHACTL_RUN_H
#define KOVAHA_TESTS_KOVAHACTL_KOVAHACTL_RUN_H

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace kovaha::test {

struct KovahactlRun {
  int exit_code;
  std::string out;
  std::string err;
};

// How the library's sleep(3) behaves in the tool: real, or returning at once.
enum class ToolSleeps { kReal, kSkipped };

// Adds Kovahactl() to a fixture of the harness (the sandbox tests, the live tier's).
template <class Fixture>
class WithKovahactl : public Fixture {
 public:
  using Fixture::Fixture;

 protected:
  // stdoutTo: a file the tool's standard output goes to instead of the pipe (e.g. /dev/full).
  KovahactlRun Kovahactl(const std::vector<std::string> &args, ToolSleeps sleeps = ToolSleeps::kReal,
                         const std::string &stdoutTo = "") {
    const std::string dir = std::getenv("KOVAHA_TEST_BIN_DIR");
    const std::string bin = dir + "/tools/kovahactl/kovahactl-testing";
    const std::string err = this->Root() + "/kovahactl.stderr";
    // A sanitizer build wants its runtime first; the preloaded sleep does not disturb it.
    std::string preload;
    if (sleeps == ToolSleeps::kSkipped)
      preload = "LD_PRELOAD=\"" + dir +
                "/tests/kovahactl/libkovahactl_no_sleep.so\" "
                "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
    const std::string out = stdoutTo.empty() ? "" : " >\"" + stdoutTo + "\"";
    std::vector<std::string> argv = {"/bin/sh", "-c", preload + "exec \"$0\" \"$@\" 2>\"" + err + "\"" + out, bin};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult result = RunCommand(argv);
    return {result.exit_code, result.output, this->ReadFile("/kovahactl.stderr")};
  }
};

using KovahactlTest = WithKovahactl<SandboxTest>;

}  // namespace kovaha::test

#endif
