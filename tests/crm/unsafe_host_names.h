// SPDX-License-Identifier: LGPL-2.1-or-later
// Configured host names that must never reach a cluster tool: each would be read as an
// option or would change an XPath expression or XML fragment. Each holds "evil", so a test
// can tell whether any of it reached a tool.
#ifndef KOVAHA_TESTS_CRM_UNSAFE_HOST_NAMES_H
#define KOVAHA_TESTS_CRM_UNSAFE_HOST_NAMES_H

namespace kovaha::test {

inline constexpr const char *kUnsafeHostNames[] = {
    "-evil", "--evil", "evil\"]|//*[\"", "evil'x", "evil<x", "evil>x", "evil&x", "evil\tx", "evil\x7f",
};

}  // namespace kovaha::test

#endif
