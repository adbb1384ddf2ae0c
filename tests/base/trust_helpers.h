// SPDX-License-Identifier: LGPL-2.1-or-later
// What the tests of the shared-folder rule share: a call run in a child that must end
// within a bound (a planted FIFO would otherwise hold the test for ever), and a child that
// runs as user nobody, as the package's callers that are not root do.
#ifndef KOVAHA_TESTS_BASE_TRUST_HELPERS_H
#define KOVAHA_TESTS_BASE_TRUST_HELPERS_H

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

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

// What AsNobody and the others answer when the user, group or namespace could not be had.
inline constexpr int kCannot = 99;

// Runs body in a child that has dropped to user nobody (its own group and the supplementary
// groups given, no others), within 10 seconds: what body returns, kHung, or kCannot when
// the user could not be taken (needs root).
inline int AsNobody(const std::function<int()> &body, const std::vector<gid_t> &groups = {}) {
  return WithinSeconds(10, [&] {
    const struct passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr || setgroups(groups.size(), groups.data()) != 0 || setgid(nobody->pw_gid) != 0 ||
        setuid(nobody->pw_uid) != 0)
      return kCannot;
    return body();
  });
}

// The group of the operation locks in the testing build ("users"), or -1 when the machine
// has none.
inline gid_t LockGroup() {
  const struct group *group = getgrnam("users");
  return group != nullptr ? group->gr_gid : static_cast<gid_t>(-1);
}

// As AsNobody, as a member of the lock group: a web-API caller that is not root.
inline int AsLockGroupMember(const std::function<int()> &body) { return AsNobody(body, {LockGroup()}); }

// Runs body in a child with a mount namespace of its own in which a tmpfs of kib KiB is
// mounted at folder (a real path): the full disk of another user's making, with the
// machine's own folder untouched. What body returns, or kCannot (needs root).
inline int OnSmallTmpfs(const std::string &folder, unsigned kib, const std::function<int()> &body) {
  ChildProcess child([&](ChildProcess::Control &) {
    const std::string size = "size=" + std::to_string(kib) + "k,mode=1777";
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
      return kCannot;
    return body();
  });
  return child.Wait();
}

// Fills the file system of folder (a real path) up to the last byte, as user nobody: true
// when it is full.
inline bool FillAsNobody(const std::string &folder) {
  return AsNobody([&] {
           const int fd = open((folder + "/fill").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
           if (fd < 0) return 1;
           static const char block[65536] = {0};
           for (size_t chunk = sizeof block; chunk > 0; chunk /= 2) {
             while (write(fd, block, chunk) == static_cast<ssize_t>(chunk)) {
             }
           }
           close(fd);
           return 0;
         }) == 0;
}

}  // namespace kovaha::test

#endif
