// SPDX-License-Identifier: LGPL-2.1-or-later
// Process liveness by pid file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "kovacore.h"

namespace {

// Writes one pid file per case and checks the liveness answer, which rests on the first line
// alone: blanks around the number are accepted, while trailing letters, zero, a negative or
// oversized number, an empty first line or a missing file give 0.
class ProcAliveTest : public kovaha::test::SandboxTest {};

TEST_F(ProcAliveTest, AnswersByTheFirstLineOfThePidFile) {
  const std::string self = std::to_string(getpid());
  struct Case {
    std::string content;
    int alive;
  };
  for (const Case &c : std::vector<Case>{
           {self + "\n", 1},
           {"  " + self + "  \nsecond line\n", 1},
           {self, 1},
           {"1\n", 1},  // pid 1 is always there
           {std::to_string(kovaha::test::GonePid()) + "\n", 0},
           {"garbage\n", 0},
           {self + "x\n", 0},
           {"0\n", 0},
           {"-" + self + "\n", 0},
           {"99999999999999999999\n", 0},
           {"", 0},
           {"\n" + self + "\n", 0},
       }) {
    WriteFile("/var/run/test.pid", c.content);
    // Every case reuses one path, so a failure prints the content to tell which broke.
    EXPECT_EQ(c.alive, KVLIBProcAliveByPidFile(Path("/var/run/test.pid").c_str())) << c.content;
  }
  EXPECT_EQ(0, KVLIBProcAliveByPidFile(Path("/var/run/missing.pid").c_str()));
}

}  // namespace
