// SPDX-License-Identifier: LGPL-2.1-or-later
// The one table of location-constraint kinds: for each kind its constraint id in the CIB
// and the word kovahactl takes for it. The id function, the removal of every kind and the
// tool's words, help and completion all come from here. Header-only, so that kovahactl
// uses the table without the library's internals.
#ifndef KOVAHA_FACTS_CRM_CONSTRAINT_KINDS_H
#define KOVAHA_FACTS_CRM_CONSTRAINT_KINDS_H

#include <cstring>

#include "kovaha_crm.h"

namespace kovaha {

struct CrmConstraintKind {
  CRM_CONSTRAINT_TYPE type;
  // The constraint id; for a kind set per host (perHost), the id's prefix, which the host
  // name completes.
  const char *id;
  bool perHost;
  const char *word;  // kovahactl's name of the kind
};

// Indexed by type; the numbering is part of the interface.
inline constexpr CrmConstraintKind kCrmConstraintKinds[] = {
    {CRM_CONSTRAINT_SYNC_DONE, "RULE_SYNC_DONE", false, "sync_done"},
    {CRM_CONSTRAINT_SPACE_SYNC, "RULE_SPACE_SYNC", false, "space_sync"},
    {CRM_CONSTRAINT_SERV_FAIL, "RULE_SERV_FAIL", false, "serv_fail"},
    {CRM_CONSTRAINT_MEMSIZE, "RULE_MEMSIZE", false, "memsize"},
    {CRM_CONSTRAINT_PING_SERVER, "RULE_PING_SERVER", false, "ping_server"},
    {CRM_CONSTRAINT_SB, "RULE_SB_", true, "sb"},
    {CRM_CONSTRAINT_VER_MISMATCH, "RULE_VER_MISMATCH", false, "ver_mismatch"},
};
inline constexpr int kCrmConstraintKindCount = sizeof kCrmConstraintKinds / sizeof kCrmConstraintKinds[0];

constexpr bool CrmConstraintKindsFollowTheirTypes() {
  for (int i = 0; i < kCrmConstraintKindCount; ++i)
    if (kCrmConstraintKinds[i].type != i) return false;
  return true;
}
static_assert(CrmConstraintKindsFollowTheirTypes(), "row N is the kind numbered N");

// The row of a kind, or nullptr for a number outside the list.
constexpr const CrmConstraintKind *CrmConstraintKindOf(CRM_CONSTRAINT_TYPE type) {
  const int value = static_cast<int>(type);
  return value >= 0 && value < kCrmConstraintKindCount ? &kCrmConstraintKinds[value] : nullptr;
}

// The row whose tool word is word, or nullptr.
inline const CrmConstraintKind *CrmConstraintKindByWord(const char *word) {
  for (const CrmConstraintKind &kind : kCrmConstraintKinds)
    if (std::strcmp(kind.word, word) == 0) return &kind;
  return nullptr;
}

}  // namespace kovaha

#endif
