// SPDX-License-Identifier: LGPL-2.1-or-later
// The resources of the pair's fixed configuration (bootstrap_conf.cpp creates them) that
// the control and role code names.
#ifndef KOVAHA_CRM_RESOURCE_NAMES_H
#define KOVAHA_CRM_RESOURCE_NAMES_H

namespace kovaha {

inline constexpr char kCrmResDummyStart[] = "DUMMY_START";  // first member of the chain
inline constexpr char kCrmResDummyEnd[] = "DUMMY_END";      // last member of the chain
inline constexpr char kCrmResIp[] = "IP";                   // the service address
inline constexpr char kCrmResInfoSet[] = "INFO_SET";        // multi-state sets from here on
inline constexpr char kCrmResConfSync[] = "CONF_SYNC";
inline constexpr char kCrmResCheckpointLast[] = "CHECKPOINT_LAST";
inline constexpr char kCrmResDrbd[] = "DRBD";

}  // namespace kovaha

#endif
