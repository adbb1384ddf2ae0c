// SPDX-License-Identifier: LGPL-2.1-or-later
// A guard that runs a callable when its scope ends: child reaping, dlclose, removing a
// temporary file, restoring priorities, releasing a lock.
#ifndef KOVAHA_BASE_SCOPE_GUARD_H
#define KOVAHA_BASE_SCOPE_GUARD_H

#include <utility>

namespace kovaha {

// Runs a callable when the scope ends, unless dismissed. Discarding one would run the
// callable at once, which is never what was meant.
template <typename F>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(F f) : f_(std::move(f)) {}
  ScopeGuard(const ScopeGuard &) = delete;
  ScopeGuard &operator=(const ScopeGuard &) = delete;
  ~ScopeGuard() {
    if (active_) f_();
  }
  void dismiss() { active_ = false; }

 private:
  F f_;
  bool active_ = true;
};

}  // namespace kovaha

#endif
