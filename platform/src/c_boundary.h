// SPDX-License-Identifier: LGPL-2.1-or-later
// Keeps C++ exceptions inside the library: every exported call that allocates runs its
// body through NoThrow, so a failed allocation becomes the call's failure result.
#ifndef KOVACORE_C_BOUNDARY_H
#define KOVACORE_C_BOUNDARY_H

#include <errno.h>

#include <new>

namespace kovacore {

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

}  // namespace kovacore

#endif
