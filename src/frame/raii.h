// Small owners so that every resource is released on every way out.
#ifndef KOVAHA_FRAME_RAII_H
#define KOVAHA_FRAME_RAII_H

#include <stdio.h>
#include <unistd.h>

#include <utility>

#include "kovacore.h"

namespace kovaha {

// Owns a file descriptor; move-only, no implicit conversion to int.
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
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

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

// Runs a callable when the scope ends, unless dismissed.
template <typename F>
class ScopeGuard {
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

// Owners of the platform's string hash and list.
class SzHash {
 public:
  explicit SzHash(int capacity) : h_(KVLIBSzHashAlloc(capacity)) {}
  SzHash(const SzHash &) = delete;
  SzHash &operator=(const SzHash &) = delete;
  ~SzHash() {
    if (h_ != nullptr) KVLIBSzHashFree(h_);
  }
  PKVSZHASH get() const { return h_; }
  PKVSZHASH *addr() { return &h_; }  // for calls that may move the hash
  explicit operator bool() const { return h_ != nullptr; }

 private:
  PKVSZHASH h_;
};

class SzList {
 public:
  explicit SzList(int capacity) : l_(KVLIBSzListAlloc(capacity)) {}
  SzList(const SzList &) = delete;
  SzList &operator=(const SzList &) = delete;
  ~SzList() {
    if (l_ != nullptr) KVLIBSzListFree(l_);
  }
  PKVSZLIST get() const { return l_; }
  PKVSZLIST *addr() { return &l_; }  // for calls that may move the list
  explicit operator bool() const { return l_ != nullptr; }

 private:
  PKVSZLIST l_;
};

}  // namespace kovaha

#endif
