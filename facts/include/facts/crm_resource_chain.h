// SPDX-License-Identifier: LGPL-2.1-or-later
// The resources of the pair's fixed configuration (bootstrap_conf.cpp creates them) and the
// parts they play: the chain's ends, the service address, the replicated sets, what a
// standby empties a node of, and the primitives the configuration is made of. The library's
// control and role code and kovahactl all name them from here. Header-only, so that
// kovahactl uses the table without the library's internals.
#ifndef KOVAHA_FACTS_CRM_RESOURCE_CHAIN_H
#define KOVAHA_FACTS_CRM_RESOURCE_CHAIN_H

namespace kovaha {

inline constexpr char kCrmResDummyStart[] = "DUMMY_START";  // first member of the chain
inline constexpr char kCrmResDummyEnd[] = "DUMMY_END";      // last member of the chain
inline constexpr char kCrmResIp[] = "IP";                   // the service address
inline constexpr char kCrmResInfoSet[] = "INFO_SET";        // multi-state sets from here on
inline constexpr char kCrmResConfSync[] = "CONF_SYNC";
inline constexpr char kCrmResCheckpointLast[] = "CHECKPOINT_LAST";
inline constexpr char kCrmResDrbd[] = "DRBD";

// The four replicated sets, in the order a node's instances of them are asked for: all of
// them there make a passive node, and a node where the chain ends elsewhere is started.
inline constexpr const char *kCrmReplicatedSets[] = {kCrmResConfSync, kCrmResInfoSet, kCrmResCheckpointLast,
                                                     kCrmResDrbd};

// What must have left a node in standby, asked in this order.
inline constexpr const char *kCrmStandbyResources[] = {kCrmResDummyStart, kCrmResCheckpointLast, kCrmResConfSync,
                                                       kCrmResDrbd, kCrmResInfoSet};

// The primitives of the fixed configuration, in the order it creates them: the resource
// tool lists the configuration by these names (an instance's ":N" cut off), and a load is
// complete when it lists them all.
inline constexpr const char *kCrmBootstrapPrimitives[] = {kCrmResDummyStart,  kCrmResDummyEnd, "SERV",      "FS",
                                                          kCrmResIp,          "CONF_SYNC_",    "INFO_SET_", "DRBD_",
                                                          "CHECKPOINT_LAST_", "PING_SERVER_"};

}  // namespace kovaha

#endif
