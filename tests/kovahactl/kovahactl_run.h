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

class KovahactlTest : public SandboxTest {
 protected:
  KovahactlRun Kovahactl(const std::vector<std::string> &args) {
    const std::string bin = std::string(std::getenv("KOVAHA_TEST_BIN_DIR")) + "/tools/kovahactl/kovahactl-testing";
    const std::string err = Root() + "/kovahactl.stderr";
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + err + "\"", bin};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult result = RunCommand(argv);
    return {result.exit_code, result.output, ReadFile("/kovahactl.stderr")};
  }
};

}  // namespace kovaha::test

#endif
