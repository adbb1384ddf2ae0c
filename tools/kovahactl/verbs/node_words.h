// SPDX-License-Identifier: LGPL-2.1-or-later
// The words that name a node on kovahactl's command line.
#ifndef KOVAHACTL_VERBS_NODE_WORDS_H
#define KOVAHACTL_VERBS_NODE_WORDS_H

#include <string>
#include <vector>

#include "kovaha_state.h"
#include "run/invocation.h"

namespace kovahactl {

// local, remote, host0, host1; a host name configured as host0 or host1 names that node too.
const std::vector<std::string> &NodeWords();

// One sentence for the help text and the man page.
extern const char kNodeWordsHelp[];

struct Node {
  _tag_NODE_TYPE_ type;
  std::string word;  // as given
  std::string host;  // its configured host name, "" when none is configured
  // "remote (nodeB)", for messages.
  std::string Label() const;
};

// Resolves a node word; kExitOk, or kExitUsage after naming the words that are accepted.
int ParseNode(const Invocation &inv, const std::string &text, Node *node);

}  // namespace kovahactl

#endif
