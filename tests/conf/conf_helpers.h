// SPDX-License-Identifier: LGPL-2.1-or-later
// What the configuration tests share: reading a key back the way the library's own
// readers do, and a system host name of the test's choosing.
#ifndef KOVAHA_TESTS_CONF_CONF_HELPERS_H
#define KOVAHA_TESTS_CONF_CONF_HELPERS_H

#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "harness/harness.h"
#include "kovacore.h"

namespace kovaha::test {

// The value of key in the key="value" file at path (a real path, e.g. Path(kPathHaConf)),
// or "<none>" when it has no such key.
inline std::string KeyValue(const std::string &path, const std::string &key) {
  char buf[1024] = {0};
  const int r = KVLIBFileGetKeyValue(path.c_str(), key.c_str(), buf, sizeof buf, 0);
  return r > 0 ? std::string(buf) : "<none>";
}

// One way a file another local user planted under /tmp may look: what it is, and how to
// put it there.
struct Plant {
  const char *what;
  std::function<void()> plant;
};

// Gives the file at path (a real path) to user nobody, as if that user had planted it;
// false when there is no such user or the file could not be given (needs root).
inline bool GiveToNobody(const std::string &path) {
  const struct passwd *nobody = getpwnam("nobody");
  return nobody != nullptr && chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

// Runs body in a child with a UTS namespace of its own whose host name is name, so the
// machine's name is never touched; the child's exit status: what body returns, or 99 when
// the namespace or the name could not be had (needs root).
inline int WithSystemHostname(const std::string &name, const std::function<int()> &body) {
  ChildProcess child([&](ChildProcess::Control &) {
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(name.data(), name.size()) != 0) return 99;
    return body();
  });
  return child.Wait();
}

}  // namespace kovaha::test

#endif
