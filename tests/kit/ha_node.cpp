// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kit/ha_node.h"

#include "base/fixed_paths.h"
#include "kit/test_root.h"

namespace kovaha::kit {

// Each function adds a fixed path to root and hands the result to WriteFixed, which creates
// missing parent folders and replaces earlier content, so a test can call them again to change a
// node's state.
bool EnableHa(const std::string &root) { return WriteFixed(root, kPathHaRunning, ""); }

bool MarkClusterStackRunning(const std::string &root, pid_t corosync, pid_t pacemakerd) {
  return WriteFixed(root, kPathCorosyncPid, std::to_string(corosync) + "\n") &&
         WriteFixed(root, kPathPacemakerPid, std::to_string(pacemakerd) + "\n");
}

bool SetOwnHostname(const std::string &root, const std::string &name) {
  return WriteFixed(root, kPathHostnameOriginalTmp, name);
}

// Values are copied without escaping: {"host0", "nodeA"} gives host0="nodeA" and a newline, and no
// pairs give an empty text.
std::string HaConfText(const ConfPairs &pairs) {
  std::string text;
  for (const auto &[key, value] : pairs) text += key + "=\"" + value + "\"\n";
  return text;
}

bool WriteHaConf(const std::string &root, const ConfPairs &pairs) {
  return WriteFixed(root, kPathHaConf, HaConfText(pairs));
}

ConfPairs NodeAAndNodeB() { return {{"host0", "nodeA"}, {"host1", "nodeB"}}; }

bool BeNodeAOfRunningPair(const std::string &root, const ConfPairs &conf) {
  // The chain stops at the first failure, leaving errno from that step and the earlier files in
  // place.
  return EnableHa(root) && MarkClusterStackRunning(root, getpid(), getpid()) && SetOwnHostname(root, "nodeA") &&
         WriteHaConf(root, conf);
}

}  // namespace kovaha::kit
