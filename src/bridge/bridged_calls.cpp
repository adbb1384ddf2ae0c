// SPDX-License-Identifier: LGPL-2.1-or-later
// Exported calls that do their work in the main library.
#include "base/no_throw.h"
#include "frame/priority_bracket.h"
#include "kovaha_bridge.h"

namespace {

// One function of the main library, looked up by name; while found, it holds the
// reference that the lookup took and gives it back when it goes out of scope.
template <typename Fn>
class MainLibraryFunction {
 public:
  explicit MainLibraryFunction(const char *name) {
    void *address = nullptr;
    if (KOVAHADlGetFP(name, &address) == 0) fn_ = reinterpret_cast<Fn>(address);
  }
  ~MainLibraryFunction() {
    if (fn_ != nullptr) KOVAHADlClose();
  }
  MainLibraryFunction(const MainLibraryFunction &) = delete;
  MainLibraryFunction &operator=(const MainLibraryFunction &) = delete;

  explicit operator bool() const { return fn_ != nullptr; }
  Fn get() const { return fn_; }

 private:
  Fn fn_ = nullptr;
};

using IsHybridFn = int (*)(void *, void *);
using GetOverviewStatusFn = void (*)(void *, void *);
using UpgradeHandleFn = int (*)(void *);

}  // namespace

// The function object is declared after the bracket, so the reference is given back after
// the call returns and before the caller's priority is restored.

int KOVAHAIsHybridDL(void *arg1, void *arg2) {
  return kovaha::NoThrow(-1, [&] {
    kovaha::PriorityBracket bracket;
    MainLibraryFunction<IsHybridFn> fn("KOVAHAIsHybrid");
    return fn ? fn.get()(arg1, arg2) : -1;
  });
}

void KOVAHAGetOverviewStatusDL(void *arg1, void *arg2) {
  kovaha::NoThrow([&] {
    kovaha::PriorityBracket bracket;
    MainLibraryFunction<GetOverviewStatusFn> fn("HAGetOverviewStatus");
    if (fn) fn.get()(arg1, arg2);
  });
}

int KOVAHAUpgradeHandleDL(void *arg) {
  return kovaha::NoThrow(-1, [&] {
    kovaha::PriorityBracket bracket;
    MainLibraryFunction<UpgradeHandleFn> fn("KOVAHAUpgradeHandle");
    return fn ? fn.get()(arg) : -1;
  });
}
