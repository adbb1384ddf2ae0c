// SPDX-License-Identifier: LGPL-2.1-or-later
// The interposed sleep(3) and the record behind sleep_capture.h.
#include "harness/sleep_capture.h"

#include <time.h>
#include <unistd.h>

#include <mutex>

namespace kovaha::test {
namespace {

struct Store {
  std::mutex mu;
  std::vector<unsigned> sleeps;
  bool real = false;
};

Store &TheStore() {
  static Store *store = new Store;  // never destroyed: code may sleep in exit handlers
  return *store;
}

}  // namespace

std::vector<unsigned> Sleeps() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.sleeps;
}

void ClearSleeps() {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  s.sleeps.clear();
}

void UseRealSleep(bool real) {
  Store &s = TheStore();
  std::lock_guard<std::mutex> lock(s.mu);
  s.real = real;
}

}  // namespace kovaha::test

extern "C" __attribute__((visibility("default"))) unsigned int sleep(unsigned int seconds) {
  kovaha::test::Store &s = kovaha::test::TheStore();
  bool real;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.sleeps.push_back(seconds);
    real = s.real;
  }
  if (!real) return 0;
  // As the system's sleep: a signal ends the wait early and the rest is returned.
  struct timespec want = {static_cast<time_t>(seconds), 0};
  struct timespec left = {0, 0};
  if (nanosleep(&want, &left) == 0) return 0;
  return static_cast<unsigned int>(left.tv_sec + (left.tv_nsec > 0 ? 1 : 0));
}
