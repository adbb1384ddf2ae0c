// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/crm_reports.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace kovahactl {
namespace {

constexpr char kFailCountPrefix[] = "fail-count-";

std::string Attribute(xmlNode *node, const char *name) {
  xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
  if (value == nullptr) return "";
  std::string text = reinterpret_cast<const char *>(value);
  xmlFree(value);
  return text;
}

bool Named(const xmlNode *node, const char *name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// "SERV#start_0": the resource before '#', the operation and its interval after it, split
// at the last '_' (operation names hold '_' too: migrate_to).
FailedOperation FromAttributeName(const std::string &node, const std::string &name, const std::string &count) {
  FailedOperation op{node, name, "", "", count};
  const size_t hash = name.find('#');
  if (hash == std::string::npos) return op;
  op.resource = name.substr(0, hash);
  const std::string key = name.substr(hash + 1);
  const size_t cut = key.rfind('_');
  op.operation = cut == std::string::npos ? key : key.substr(0, cut);
  op.interval = cut == std::string::npos ? "" : key.substr(cut + 1);
  return op;
}

// The fail-count nvpairs anywhere below a node_state (its transient attributes).
void CollectFailCounts(xmlNode *parent, const std::string &node, std::vector<FailedOperation> *out) {
  for (xmlNode *child = parent->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (Named(child, "nvpair")) {
      const std::string name = Attribute(child, "name");
      if (name.rfind(kFailCountPrefix, 0) == 0)
        out->push_back(FromAttributeName(node, name.substr(sizeof kFailCountPrefix - 1), Attribute(child, "value")));
      continue;
    }
    // The operation history below lrm holds no attributes of interest and is the bulk of
    // the report.
    if (!Named(child, "lrm")) CollectFailCounts(child, node, out);
  }
}

}  // namespace

LocateReport ReadLocateReport(const std::string &locateOutput) {
  LocateReport report;
  std::istringstream lines(locateOutput);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 2));
    std::string node, mark;
    if (!(words >> node)) continue;
    report.nodes.push_back(node);
    if (words >> mark && (mark == "Master" || mark == "Promoted")) report.promoted = node;
  }
  return report;
}

bool ReadFailedOperations(const std::string &statusXml, std::vector<FailedOperation> *out) {
  out->clear();
  // No network, no entities, no DTD: the report is read as data only.
  std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> doc(
      xmlReadMemory(statusXml.data(), static_cast<int>(statusXml.size()), "status.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return false;
  xmlNode *root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !Named(root, "status")) return false;
  for (xmlNode *state = root->children; state != nullptr; state = state->next)
    if (Named(state, "node_state")) CollectFailCounts(state, Attribute(state, "uname"), out);
  return true;
}

}  // namespace kovahactl
