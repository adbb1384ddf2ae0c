// SPDX-License-Identifier: LGPL-2.1-or-later
// The string list: a plain C record (callers read nCount and ppItems directly) whose
// items are malloc'd copies owned by the list.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "kovacore.h"

namespace {

// Makes room for one more item; false when the list cannot grow.
bool Reserve(KVSZLIST *list) {
  if (list->nCount < list->nCapacity) return true;
  if (list->nCapacity > INT_MAX / 2) return false;
  int capacity = list->nCapacity < 8 ? 8 : list->nCapacity * 2;
  void *items = realloc(list->ppItems, static_cast<size_t>(capacity) * sizeof(char *));
  if (items == nullptr) return false;
  list->ppItems = static_cast<char **>(items);
  list->nCapacity = capacity;
  return true;
}

}  // namespace

extern "C" {

KVLIB_EXPORT PKVSZLIST KVLIBSzListAlloc(int capacity) {
  auto *list = static_cast<KVSZLIST *>(calloc(1, sizeof(KVSZLIST)));
  if (list == nullptr) return nullptr;
  if (capacity > 0) {
    list->ppItems = static_cast<char **>(calloc(static_cast<size_t>(capacity), sizeof(char *)));
    if (list->ppItems == nullptr) {
      free(list);
      return nullptr;
    }
    list->nCapacity = capacity;
  }
  return list;
}

KVLIB_EXPORT void KVLIBSzListRemoveAll(PKVSZLIST list) {
  if (list == nullptr) return;
  for (int i = 0; i < list->nCount; ++i) {
    free(list->ppItems[i]);
    list->ppItems[i] = nullptr;
  }
  list->nCount = 0;
}

KVLIB_EXPORT void KVLIBSzListFree(PKVSZLIST list) {
  if (list == nullptr) return;
  KVLIBSzListRemoveAll(list);
  free(list->ppItems);
  free(list);
}

KVLIB_EXPORT int KVLIBSzListPush(PKVSZLIST *list, const char *s) {
  if (list == nullptr || s == nullptr) return -1;
  if (*list == nullptr && (*list = KVLIBSzListAlloc(0)) == nullptr) return -1;
  if (!Reserve(*list)) return -1;
  char *copy = strdup(s);
  if (copy == nullptr) return -1;
  (*list)->ppItems[(*list)->nCount++] = copy;
  return 0;
}

KVLIB_EXPORT const char *KVLIBSzListGet(PKVSZLIST list, int i) {
  if (list == nullptr || i < 0 || i >= list->nCount) return nullptr;
  return list->ppItems[i];
}

}  // extern "C"
