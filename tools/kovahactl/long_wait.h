// SPDX-License-Identifier: LGPL-2.1-or-later
// Progress on standard error while a library call waits for minutes. The library runs no
// threads, so the tool keeps the line up to date from one of its own.
#ifndef KOVAHACTL_LONG_WAIT_H
#define KOVAHACTL_LONG_WAIT_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "verbs.h"

namespace kovahactl {

// While it lives: on a terminal, one line "kovahactl: VERB: WHAT, M:SS elapsed (at most
// BOUND)" redrawn every few seconds and erased at the end; otherwise one plain line
// "kovahactl: VERB: WHAT, at most BOUND..." when the wait begins, which does not depend on
// how long it takes. BOUND is the verb's documented upper bound. Nothing goes to standard
// output.
class LongWait {
 public:
  LongWait(const Invocation &inv, const std::string &what);
  ~LongWait();
  LongWait(const LongWait &) = delete;
  LongWait &operator=(const LongWait &) = delete;

 private:
  void Redraw();

  std::string line_;    // "kovahactl: VERB: WHAT, "
  std::string suffix_;  // " (at most BOUND)"
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread ticker_;
};

}  // namespace kovahactl

#endif
