// The owner of a stdio stream.
#ifndef KOVAHA_BASE_UNIQUE_FILE_H
#define KOVAHA_BASE_UNIQUE_FILE_H

#include <stdio.h>

#include <utility>

namespace kovaha {

// Owns a stdio stream; close() reports the result of fclose for writers that must check it.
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
  FILE *release() { return std::exchange(f_, nullptr); }
  void reset(FILE *f = nullptr) {
    if (f_ != nullptr) ::fclose(f_);
    f_ = f;
  }
  // Closes now; 0 on success, EOF when the final flush or close failed.
  int close() { return f_ != nullptr ? ::fclose(release()) : 0; }

 private:
  FILE *f_ = nullptr;
};

}  // namespace kovaha

#endif
