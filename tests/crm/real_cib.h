// SPDX-License-Identifier: LGPL-2.1-or-later
// What the tests against the real Pacemaker tools share: a fixture whose cibadmin and
// crm_resource are the real ones on a file CIB of the test's own, and the resources they
// put into it.
#ifndef KOVAHA_TESTS_CRM_REAL_CIB_H
#define KOVAHA_TESTS_CRM_REAL_CIB_H

#include <string>

#include "base/fixed_paths.h"
#include "harness/harness.h"

namespace kovaha::test {

// Base's set-up, then the real tools at the library's cibadmin and crm_resource; the test is
// skipped (failed under CI) when they are missing. A derived SetUp checks IsSkipped() and
// HasFatalFailure() before going on.
template <typename Base>
class RealCibTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    KOVAHA_REQUIRE_REAL_PACEMAKER();
    this->UseFileCib();
    this->BindRealTool(kPathCibadmin, kRealCibadmin);
    this->BindRealTool(kPathCrmResource, kRealCrmResource);
  }
};

// A plain resource for the "resources" section.
inline std::string Primitive(const std::string &id) {
  return "<primitive id=\"" + id + "\" class=\"ocf\" provider=\"heartbeat\" type=\"Dummy\"/>";
}

// A promotable clone as the bootstrap configuration makes them: "DRBD" of "DRBD_".
inline std::string Promotable(const std::string &id) {
  return "<clone id=\"" + id + "\"><meta_attributes id=\"" + id + "-meta_attributes\"><nvpair id=\"" + id +
         "-meta_attributes-promotable\" name=\"promotable\" value=\"true\"/></meta_attributes><primitive id=\"" + id +
         "_\" class=\"ocf\" provider=\"pacemaker\" type=\"Stateful\"/></clone>";
}

// Sets a meta attribute of a resource with the real crm_resource.
inline void SetMeta(const std::string &resource, const std::string &name, const std::string &value) {
  ASSERT_EQ(0, RunCommand({kRealCrmResource, "--resource", resource, "--set-parameter", name, "--meta",
                           "--parameter-value", value})
                   .exit_code)
      << resource << " " << name << "=" << value;
}

}  // namespace kovaha::test

#endif
