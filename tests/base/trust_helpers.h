// SPDX-License-Identifier: LGPL-2.1-or-later
// What the tests of the shared-folder rule share: a call run in a child that must end
// within a bound (a planted FIFO would otherwise hold the test for ever), and a child that
// runs as user nobody, as the package's callers that are not root do.
#ifndef KOVAHA_TESTS_BASE_TRUST_HELPERS_H
#define KOVAHA_TESTS_BASE_TRUST_HELPERS_H

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

#include "harness/harness.h"

namespace kovaha::test {

// What WithinSeconds and AsNobody answer for a child that the bound ended.
inline constexpr int kHung = 128 + SIGALRM;

// Runs body in a child that SIGALRM ends after seconds: what body returns, or kHung.
inline int WithinSeconds(unsigned seconds, const std::function<int()> &body) {
  ChildProcess child([&](ChildProcess::Control &) {
    alarm(seconds);
    return body();
  });
  return child.Wait();
}

// Runs body in a child that has dropped to user nobody (and its group, no others), within
// 10 seconds: what body returns, kHung, or 99 when the user could not be taken (needs root).
inline int AsNobody(const std::function<int()> &body) {
  return WithinSeconds(10, [&] {
    const struct passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
      return 99;
    return body();
  });
}

}  // namespace kovaha::test

#endif
