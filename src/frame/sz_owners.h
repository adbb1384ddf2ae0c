// SPDX-License-Identifier: LGPL-2.1-or-later
// Owners of the platform's string hash and list.
#ifndef KOVAHA_FRAME_SZ_OWNERS_H
#define KOVAHA_FRAME_SZ_OWNERS_H

#include "kovacore.h"

namespace kovaha {

class SzHash {
 public:
  explicit SzHash(int capacity) : h_(KVLIBSzHashAlloc(capacity)) {}
  // None yet: for a call that makes the hash itself (KVLIBFileGetPair).
  SzHash() : h_(nullptr) {}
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
