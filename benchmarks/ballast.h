// SPDX-License-Identifier: LGPL-2.1-or-later
// Ballast that makes a benchmark process as large as the callers it stands for.
#ifndef KOVAHA_BENCHMARKS_BALLAST_H
#define KOVAHA_BENCHMARKS_BALLAST_H

#include <sys/mman.h>

#include <cstddef>

namespace kovaha::bench {

// Makes the calling process large: maps and touches `mib` MiB for the ballast's life.
class Ballast {
 public:
  explicit Ballast(size_t mib) : size_(mib << 20) {
    if (size_ == 0) return;
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      size_ = 0;
      return;
    }
    base_ = static_cast<char *>(p);
    for (size_t off = 0; off < size_; off += 4096) base_[off] = 1;
  }
  ~Ballast() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  Ballast(const Ballast &) = delete;
  Ballast &operator=(const Ballast &) = delete;
  bool ok(size_t mib) const { return size_ == (mib << 20); }

 private:
  char *base_ = nullptr;
  size_t size_;
};

}  // namespace kovaha::bench

#endif
