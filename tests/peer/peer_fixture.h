// SPDX-License-Identifier: LGPL-2.1-or-later
// A pair as the peer tests see it: this node is nodeA (host0), the peer nodeB, and the node
// tool is the fake.
#ifndef KOVAHA_TESTS_PEER_PEER_FIXTURE_H
#define KOVAHA_TESTS_PEER_PEER_FIXTURE_H

#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/harness.h"

namespace kovaha::test {

class PeerTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    SetOwnHostname("nodeA");
    WriteHaConf({{"host0", "nodeA"}, {"host1", "nodeB"}});
  }

  FakeTool &NodeTool() { return InstallFakeTool(kPathCrmNode); }

  // The message text of each run of the node tool, after checking the rest of its vector.
  std::vector<std::string> SentTexts(const std::string &peer = "nodeB") const {
    std::vector<std::string> texts;
    for (const ToolCall &call : ToolCalls(kPathCrmNode)) {
      EXPECT_EQ(5u, call.argv.size());
      if (call.argv.size() != 5) continue;
      EXPECT_EQ(kPathCrmNode, call.argv[0]);
      EXPECT_EQ("--node", call.argv[1]);
      EXPECT_EQ(peer, call.argv[2]);
      EXPECT_EQ("--mesg", call.argv[3]);
      texts.push_back(call.argv[4]);
    }
    return texts;
  }
};

}  // namespace kovaha::test

#endif
