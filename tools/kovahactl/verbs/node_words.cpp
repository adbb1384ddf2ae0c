// SPDX-License-Identifier: LGPL-2.1-or-later
// Node words: the four node types by name, or a configured host name.
#include "verbs/node_words.h"

#include <cstring>

#include "run/invocation.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

const struct {
  const char *word;
  _tag_NODE_TYPE_ type;
} kNodeTypes[] = {
    {"local", NODE_TYPE_LOCAL}, {"remote", NODE_TYPE_REMOTE}, {"host0", NODE_TYPE_HOST0}, {"host1", NODE_TYPE_HOST1}};

std::string HostName(_tag_NODE_TYPE_ type) {
  char name[64] = {0};
  // Success is 1 here, not 0; any other result counts as no configured name.
  if (HAGetNodeHostName(type, name, sizeof name) != 1) return "";
  return name;
}

}  // namespace

const char kNodeWordsHelp[] =
    "NODE is local (this node), remote (the other node), host0, host1, or the host name configured as host0 or "
    "host1.";

const std::vector<std::string> &NodeWords() {
  // Built once, on first use, and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    for (const auto &n : kNodeTypes) w.push_back(n.word);
    return w;
  }();
  return words;
}

// With host nodeB, "remote" gives "remote (nodeB)", while a node given by its host name is not
// named twice.
std::string Node::Label() const {
  if (host.empty()) return word + " (no host name configured)";
  if (host == word) return word;
  return word + " (" + host + ")";
}

int ParseNode(const Invocation &inv, const std::string &text, Node *node) {
  // The fixed words are tried first, so a host that is itself named "local" cannot be reached by
  // that name.
  for (const auto &n : kNodeTypes) {
    if (text == n.word) {
      *node = {n.type, text, HostName(n.type)};
      return kExitOk;
    }
  }
  // A host name: the one configured as host0 or host1.
  for (_tag_NODE_TYPE_ type : {NODE_TYPE_HOST0, NODE_TYPE_HOST1}) {
    const std::string host = HostName(type);
    // Without the test for empty, an empty argument would match a node that has no name
    // configured.
    if (!host.empty() && text == host) {
      *node = {type, text, host};
      return kExitOk;
    }
  }
  return UsageError(inv, "no node %s: %s", text.c_str(), kNodeWordsHelp);
}

}  // namespace kovahactl
