// SPDX-License-Identifier: LGPL-2.1-or-later
// Keeps C++ exceptions inside a library: every exported call runs its body through
// NoThrow (scripts/check_guarded_exports.py holds each to it), so a failed allocation
// becomes the call's documented failure result and no exception reaches a caller written
// in C, where it would abort the process.
#ifndef KOVAHA_BASE_NO_THROW_H
#define KOVAHA_BASE_NO_THROW_H

#include <errno.h>

#include <new>

namespace kovaha {

template <typename R, typename F>
R NoThrow(R onFailure, F &&body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
  } catch (...) {
    errno = EINVAL;
  }
  return onFailure;
}

// For a call that returns nothing: a failure leaves errno set and nothing else.
template <typename F>
void NoThrow(F &&body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
  } catch (...) {
    errno = EINVAL;
  }
}

}  // namespace kovaha

#endif
