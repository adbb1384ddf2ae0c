// SPDX-License-Identifier: LGPL-2.1-or-later
// The faults tier's load: caller processes on one node asking the library for the pair's
// status, a node's status and this node's role in a loop, as the appliance's web-API
// processes do, while a fault runs. Each caller keeps its figures in memory shared with
// the test: calls made, the longest call, the call it is in, and its descriptors and
// resident memory after its first round and now.
#ifndef KOVAHA_TESTS_LIVE_FAULT_LOAD_H
#define KOVAHA_TESTS_LIVE_FAULT_LOAD_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "live/live_node_fixture.h"

namespace kovaha::test {

// One caller's figures. Written by the caller, read by the test.
struct CallerFigures {
  std::atomic<long> calls{0};
  std::atomic<double> longest_call{0};  // seconds
  std::atomic<double> call_began{0};    // Now() at the start of the call in progress, 0 between calls
  std::atomic<int> first_fds{-1};       // open descriptors after the first round
  std::atomic<int> fds{-1};             // ... after the latest round
  std::atomic<long> first_rss_kib{-1};  // resident memory after the first round
  std::atomic<long> rss_kib{-1};        // ... after the latest round
  std::atomic<bool> stop{false};        // set by the test: end after this round
};

class LoadCallers {
 public:
  // count callers on node, in node's namespaces, with the sandbox view at root.
  LoadCallers(int count, const LiveNode &node, const std::string &root);
  ~LoadCallers();
  LoadCallers(const LoadCallers &) = delete;
  LoadCallers &operator=(const LoadCallers &) = delete;

  // Seconds the longest call still in progress has run so far (0 when none is).
  double LongestCallInProgress() const;
  // Ends every caller (after its round, within seconds, else by SIGKILL to its pid) and
  // records a failure for a caller that hung, crashed, or whose descriptors or memory grew.
  void Stop(int seconds);

  long Calls() const;
  double LongestCall() const;
  // "caller 3: 12 fds -> 12, 5120 KiB -> 5124 KiB" for each caller.
  std::string Figures() const;

 private:
  CallerFigures *figures_ = nullptr;  // count of them, shared with the callers
  int count_;
  std::vector<std::unique_ptr<ChildProcess>> callers_;
};

}  // namespace kovaha::test

#endif
