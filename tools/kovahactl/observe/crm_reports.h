// SPDX-License-Identifier: LGPL-2.1-or-later
// Reading two reports of the resource manager that no export of the library condenses:
// where a multi-state set runs and which node holds its promoted instance (the resource
// tool's --locate lines), and the failed operations the CIB's status section records (its
// fail-count attributes, the same the library's HACrmHasFailedOp asks about).
#ifndef KOVAHACTL_OBSERVE_CRM_REPORTS_H
#define KOVAHACTL_OBSERVE_CRM_REPORTS_H

#include <string>
#include <vector>

namespace kovahactl {

// What crm_resource --locate says of a resource: one line per node it runs on ("resource R
// is running on: NODE"), the promoted instance's marked ("NODE Master"; Pacemaker 2.1 and
// later say Promoted).
struct LocateReport {
  std::vector<std::string> nodes;  // in the report's order
  std::string promoted;            // "" when no line is marked
};
LocateReport ReadLocateReport(const std::string &locateOutput);

// One failed operation as the resource manager counts it: the fail-count attribute
// fail-count-RESOURCE#OPERATION_INTERVAL of a node (older Pacemaker writes
// fail-count-RESOURCE, without the operation; then operation and interval are "").
struct FailedOperation {
  std::string node;
  std::string resource;
  std::string operation;  // e.g. "start", "monitor"
  std::string interval;   // the operation's interval in milliseconds, e.g. "30000"
  std::string count;      // as recorded: a number or INFINITY
};

// The failed operations of the CIB status section that `cibadmin --query --local --scope
// status` printed, in the report's order; false when the report is no XML of a status
// section.
bool ReadFailedOperations(const std::string &statusXml, std::vector<FailedOperation> *out);

}  // namespace kovahactl

#endif
