// The fixed names of the cluster configuration and the argument vectors with which the
// library runs the cluster tools.
//
// Slot 0 of every vector is the tool's fixed path as shipped (the tool sees it as its
// argv[0]; the runner runs SysPath of it). A caller copies a template and fills the slots
// marked "<n>" in its copy only; the vector ends at the first null slot. Each template
// carries its short name, T1..T19, by which the operations that use it refer to it.
#ifndef KOVAHA_CRM_CRM_TEMPLATES_H
#define KOVAHA_CRM_CRM_TEMPLATES_H

#include <array>
#include <cstddef>

#include "base/fixed_paths.h"

namespace kovaha {

// Resources that the bootstrap configuration creates and that the control code names.
inline constexpr char kCrmResDummyStart[] = "DUMMY_START";  // first member of the chain
inline constexpr char kCrmResDummyEnd[] = "DUMMY_END";      // last member of the chain
inline constexpr char kCrmResIp[] = "IP";                   // the service address
inline constexpr char kCrmResInfoSet[] = "INFO_SET";        // multi-state sets from here on
inline constexpr char kCrmResConfSync[] = "CONF_SYNC";
inline constexpr char kCrmResCheckpointLast[] = "CHECKPOINT_LAST";
inline constexpr char kCrmResDrbd[] = "DRBD";

// Room for the longest command the library runs (eight words) and its terminating null.
inline constexpr std::size_t kCrmArgvSize = 10;
using CrmArgv = std::array<const char *, kCrmArgvSize>;

// T1: query the CIB for an XPath expression; exit status 0 exactly on a match.
inline constexpr CrmArgv kCrmArgvCibQuery = {kPathCibadmin, "-Ql", "--xpath", nullptr /* <3> XPath */};
inline constexpr std::size_t kCrmCibQueryXpathSlot = 3;

// T2, T3: delete the standby and prefer constraints that crm leaves on the chain.
inline constexpr CrmArgv kCrmArgvDeleteStandbyConstraint = {kPathCrm, "configure", "delete",
                                                            "cli-standby-DUMMY_START"};
inline constexpr CrmArgv kCrmArgvDeletePreferConstraint = {kPathCrm, "configure", "delete",
                                                           "cli-prefer-DUMMY_START"};

// T4..T7: delete the target-role meta attribute of one multi-state set.
inline constexpr CrmArgv kCrmArgvDeleteTargetRoleInfoSet = {
    kPathCrmResource, "--resource", kCrmResInfoSet, "--delete-parameter", "target-role", "--meta"};
inline constexpr CrmArgv kCrmArgvDeleteTargetRoleConfSync = {
    kPathCrmResource, "--resource", kCrmResConfSync, "--delete-parameter", "target-role", "--meta"};
inline constexpr CrmArgv kCrmArgvDeleteTargetRoleCheckpointLast = {
    kPathCrmResource, "--resource", kCrmResCheckpointLast, "--delete-parameter", "target-role", "--meta"};
inline constexpr CrmArgv kCrmArgvDeleteTargetRoleDrbd = {
    kPathCrmResource, "--resource", kCrmResDrbd, "--delete-parameter", "target-role", "--meta"};

// T8: delete the is-managed meta attribute of DRBD.
inline constexpr CrmArgv kCrmArgvDeleteIsManagedDrbd = {
    kPathCrmResource, "--resource", kCrmResDrbd, "--delete-parameter", "is-managed", "--meta"};

// T9: add an XML fragment to the CIB.
inline constexpr CrmArgv kCrmArgvCibCreate = {kPathCibadmin, "--create", "-X", nullptr /* <3> XML */};
inline constexpr std::size_t kCrmCibCreateXmlSlot = 3;

// T10: delete what an XPath expression selects from the CIB.
inline constexpr CrmArgv kCrmArgvCibDeleteXpath = {kPathCibadmin, "--delete", "--xpath", nullptr /* <3> XPath */};
inline constexpr std::size_t kCrmCibDeleteXpathSlot = 3;

// T11 and T19 (the same words): hand a message text to the receiver on a node.
inline constexpr CrmArgv kCrmArgvNodeMesg = {kPathCrmNode, "--node", nullptr /* <2> host */, "--mesg",
                                             nullptr /* <4> text */};
inline constexpr std::size_t kCrmNodeMesgHostSlot = 2;
inline constexpr std::size_t kCrmNodeMesgTextSlot = 4;

// T12, T13: fence a node, clear a node's state.
inline constexpr CrmArgv kCrmArgvNodeFence = {kPathCrm, "-F", "node", "fence", nullptr /* <4> host */};
inline constexpr CrmArgv kCrmArgvNodeClearState = {kPathCrm, "-F", "node", "clearstate", nullptr /* <4> host */};
inline constexpr std::size_t kCrmNodeForceHostSlot = 4;

// T14: delete a node from the configuration.
inline constexpr CrmArgv kCrmArgvNodeDelete = {kPathCrm, "node", "delete", nullptr /* <3> host */};
inline constexpr std::size_t kCrmNodeDeleteHostSlot = 3;

// T15: remove a node id from the membership.
inline constexpr CrmArgv kCrmArgvNodeRemoveId = {kPathCrmNode, "-R", nullptr /* <2> decimal id */, "--force"};
inline constexpr std::size_t kCrmNodeRemoveIdSlot = 2;

// T16, T17: delete a node's entry from the nodes and the status section. Slot 5 holds a
// format taking the host name; the caller formats it and puts the result in its copy.
inline constexpr CrmArgv kCrmArgvCibDeleteNode = {kPathCibadmin, "--delete", "--obj_type", "nodes", "--crm_xml",
                                                  "<node uname=\"%s\"/>"};
inline constexpr CrmArgv kCrmArgvCibDeleteNodeState = {kPathCibadmin, "--delete",  "--obj_type",
                                                       "status",      "--crm_xml", "<node_state uname=\"%s\"/>"};
inline constexpr std::size_t kCrmCibDeleteObjectXmlSlot = 5;

// T18: delete a member key from Corosync's object database. Slot 2 holds a format taking
// the host name.
inline constexpr CrmArgv kCrmArgvObjctlDeleteMember = {kPathCorosyncObjctl, "-d",
                                                       "runtime.totem.pg.mrp.srp.members.%s"};
inline constexpr std::size_t kCrmObjctlKeySlot = 2;

}  // namespace kovaha

#endif
