// SPDX-License-Identifier: LGPL-2.1-or-later
// The mark of the resource-manager layer's internal helpers: hidden in the shipped library,
// exported by the testing build so that tests can drive each helper alone.
#ifndef KOVAHA_CRM_CRM_VISIBILITY_H
#define KOVAHA_CRM_CRM_VISIBILITY_H

#ifdef KOVAHA_TESTING_BUILD
#define KOVAHA_CRM_INTERNAL __attribute__((visibility("default")))
#else
#define KOVAHA_CRM_INTERNAL
#endif

#endif
