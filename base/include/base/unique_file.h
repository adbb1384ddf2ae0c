// SPDX-License-Identifier: LGPL-2.1-or-later
// The owner of a stdio stream, and the hand-over of a descriptor to one.
#ifndef KOVAHA_BASE_UNIQUE_FILE_H
#define KOVAHA_BASE_UNIQUE_FILE_H

#include <errno.h>
#include <stdio.h>

#include <utility>

#include "base/unique_fd.h"

namespace kovaha {

// Owns a stdio stream; close() reports the result of fclose for writers that must check
// it. Closing on scope exit keeps errno, as UniqueFd does.
class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(FILE *f) : f_(f) {}
  UniqueFile(UniqueFile &&other) noexcept : f_(other.release()) {}
  UniqueFile &operator=(UniqueFile &&other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFile(const UniqueFile &) = delete;
  UniqueFile &operator=(const UniqueFile &) = delete;
  ~UniqueFile() { reset(); }

  FILE *get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }
  // Gives the stream up; the caller now owns it.
  [[nodiscard]] FILE *release() { return std::exchange(f_, nullptr); }
  void reset(FILE *f = nullptr) {
    if (f_ != nullptr) {
      const int saved = errno;
      ::fclose(f_);
      errno = saved;
    }
    f_ = f;
  }
  // Closes now; 0 on success, EOF when the final flush or close failed (errno says why).
  int close() { return f_ != nullptr ? ::fclose(release()) : 0; }

 private:
  FILE *f_ = nullptr;
};

// A stream over fd, which it then owns; on failure the descriptor is closed, errno says
// why and the result is empty. Pass a close-on-exec mode ("re", "we", "w+e").
inline UniqueFile Fdopen(UniqueFd &&fd, const char *mode) {
  if (!fd.valid()) return UniqueFile();
  FILE *stream = ::fdopen(fd.get(), mode);
  if (stream == nullptr) return UniqueFile();  // fd closes, errno kept
  static_cast<void>(fd.release());
  return UniqueFile(stream);
}

}  // namespace kovaha

#endif
