// SPDX-License-Identifier: LGPL-2.1-or-later
// The owner of a file descriptor.
#ifndef KOVAHA_BASE_UNIQUE_FD_H
#define KOVAHA_BASE_UNIQUE_FD_H

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace kovaha {

// Owns a file descriptor; move-only, no implicit conversion to int. Closing keeps errno,
// so an owner going out of scope on an error path does not change the error its caller
// is about to report.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
  UniqueFd &operator=(UniqueFd &&other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up; the caller now owns it.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace kovaha

#endif
