// SPDX-License-Identifier: LGPL-2.1-or-later
// Progress of a long wait: a ticking line on a terminal, one note elsewhere.
#include "long_wait.h"

#include <unistd.h>

#include <cstdio>

namespace kovahactl {
namespace {

constexpr std::chrono::seconds kRedrawEvery{2};

}  // namespace

LongWait::LongWait(const Invocation &inv, const std::string &what)
    : line_(std::string("kovahactl: ") + inv.verb.name + ": " + what), start_(std::chrono::steady_clock::now()) {
  const std::string bound = std::string("at most ") + (inv.verb.wait != nullptr ? inv.verb.wait : "a few seconds");
  line_ += ", ";
  if (isatty(STDERR_FILENO) != 1) {
    // A log or a pipe gets one line that does not depend on how long the wait takes.
    std::fprintf(stderr, "%s%s...\n", line_.c_str(), bound.c_str());
    std::fflush(stderr);
    return;
  }
  suffix_ = " (" + bound + ")";
  Redraw();
  ticker_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kRedrawEvery, [this] { return done_; })) Redraw();
  });
}

LongWait::~LongWait() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  ticker_.join();
  std::fputs("\r\033[K", stderr);  // the line goes; what follows starts on a clean one
  std::fflush(stderr);
}

void LongWait::Redraw() {
  const long elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
  std::fprintf(stderr, "\r\033[K%s%ld:%02ld elapsed%s", line_.c_str(), elapsed / 60, elapsed % 60, suffix_.c_str());
  std::fflush(stderr);
}

}  // namespace kovahactl
