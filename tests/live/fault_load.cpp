// SPDX-License-Identifier: LGPL-2.1-or-later
#include "live/fault_load.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <sstream>

#include "base/fixed_paths.h"
#include "kovaha_state.h"
#include "live/fault_probe.h"

namespace kovaha::test {
namespace {

// Resident memory may move by a few pages as the allocator settles; a leak per call grows
// it by far more over the hundreds of calls of a scenario.
constexpr long kRssSlackKib = 1024;

// Counts the entries of /proc/self/fd whose names do not begin with a dot. With descriptors 0, 1
// and 2 open the loop sees four, as opendir holds one of its own, and the result is 3. When the
// folder cannot be opened the result is -1.
int OpenFds() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/fd")) {
    while (struct dirent *e = readdir(dir)) count += e->d_name[0] != '.';
    closedir(dir);
  }
  return count - 1;  // the one opendir holds
}

long RssKib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    // atol skips the blanks after the label and stops at the unit, which leaves the bare number of
    // KiB.
    if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

// Runs in the caller's process until the test sets stop, which is looked at between rounds only: a
// call that hangs keeps the loop from ending, and Stop() then reports it.
int CallerLoop(CallerFigures &f) {
  auto timed = [&f](auto call) {
    const double began = Now();
    f.call_began = began;
    call();
    const double took = Now() - began;
    f.call_began = 0;
    if (took > f.longest_call) f.longest_call = took;
    ++f.calls;
  };
  while (!f.stop) {
    timed([] { return HAStatusGet(); });
    timed([] { return HANodeStatusGet(NODE_TYPE_LOCAL); });
    timed([] { return HANodeStatusGet(NODE_TYPE_REMOTE); });
    timed([] { return KOVAHANodeRoleGet(); });
    ClearLogs();  // the capture would otherwise keep every line of the loop
    // The baseline is taken after one whole round, so that what the first calls open or allocate
    // once does not count as growth.
    if (f.first_fds < 0) {
      f.first_fds = OpenFds();
      f.first_rss_kib = RssKib();
    }
    f.fds = OpenFds();
    f.rss_kib = RssKib();
  }
  return 0;
}

}  // namespace

LoadCallers::LoadCallers(int count, const LiveNode &node, const std::string &root) : count_(count) {
  // The mapping is shared so that what a caller writes in its own process shows in the test's; in
  // private memory the test would keep seeing the initial values.
  void *shared =
      mmap(nullptr, sizeof(CallerFigures) * count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    ADD_FAILURE() << "mmap for the callers' figures failed";
    count_ = 0;
    return;
  }
  figures_ = static_cast<CallerFigures *>(shared);
  // The fresh mapping is all zero bytes, but first_fds must start at -1, or CallerLoop would never
  // take its baseline.
  for (int i = 0; i < count_; ++i) new (&figures_[i]) CallerFigures();
  const std::string holder = RecordedPid(node.dir, "holder.pid");
  for (int i = 0; i < count_; ++i) {
    CallerFigures &f = figures_[i];
    callers_.push_back(std::make_unique<ChildProcess>([&f, root, holder](ChildProcess::Control &) {
      EndWithParent();
      if (holder.empty() || !JoinNamespacesOf(holder).empty()) return 125;
      setenv(kovaha::kSandboxRootVariable, root.c_str(), 1);
      return CallerLoop(f);
    }));
  }
}

LoadCallers::~LoadCallers() {
  callers_.clear();  // kills (by pid) and reaps any caller still there
  if (figures_ != nullptr) munmap(figures_, sizeof(CallerFigures) * count_);
}

double LoadCallers::LongestCallInProgress() const {
  double longest = 0;
  const double now = Now();
  for (int i = 0; i < count_; ++i) {
    // Loaded once: the caller may set it to 0 at any moment, and a second load after the check
    // could then give now - 0, a huge time. A call begun after now was taken gives a negative
    // time, which max drops.
    const double began = figures_[i].call_began;
    if (began > 0) longest = std::max(longest, now - began);
  }
  return longest;
}

void LoadCallers::Stop(int seconds) {
  // All are told before the first is waited for, so they wind down side by side.
  for (int i = 0; i < count_; ++i) figures_[i].stop = true;
  for (int i = 0; i < count_; ++i) {
    if (!ChildEndsWithin(*callers_[i], seconds)) {
      ADD_FAILURE() << "caller " << i << " hung: still running " << seconds << "s after it was told to stop";
      callers_[i].reset();
      continue;
    }
    EXPECT_EQ(0, callers_[i]->Wait()) << "caller " << i << " did not end cleanly (128 + signal: a crash)";
    const CallerFigures &f = figures_[i];
    EXPECT_GT(f.calls, 0) << "caller " << i << " made no call";
    EXPECT_EQ(f.first_fds.load(), f.fds.load()) << "caller " << i << "'s descriptors grew";
    // Growth from 5120 to 6144 KiB is exactly the slack and passes; 6145 fails.
    EXPECT_LE(f.rss_kib - f.first_rss_kib, kRssSlackKib) << "caller " << i << "'s memory grew";
  }
}

long LoadCallers::Calls() const {
  long calls = 0;
  for (int i = 0; i < count_; ++i) calls += figures_[i].calls;
  return calls;
}

double LoadCallers::LongestCall() const {
  double longest = 0;
  for (int i = 0; i < count_; ++i) longest = std::max(longest, figures_[i].longest_call.load());
  return longest;
}

std::string LoadCallers::Figures() const {
  std::ostringstream out;
  for (int i = 0; i < count_; ++i) {
    const CallerFigures &f = figures_[i];
    out << "caller " << i << ": " << f.calls << " calls, " << f.first_fds << " fds -> " << f.fds << ", "
        << f.first_rss_kib << " KiB -> " << f.rss_kib << " KiB\n";
  }
  return out.str();
}

}  // namespace kovaha::test
