// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks of outside text before it goes into a cluster-tool command: into an XPath
// expression, an XML fragment, an argument or a file name. Peer messaging includes this
// header without the rest of resource-manager control.
#ifndef KOVAHA_CRM_SAFE_NAMES_H
#define KOVAHA_CRM_SAFE_NAMES_H

#include "crm/crm_visibility.h"
#include "kovaha_state.h"

namespace kovaha {

// True when text is not NULL and holds none of " ' < > & and no control character, so that
// it can neither end an attribute value or string literal nor start markup in an XPath
// expression or XML fragment.
KOVAHA_CRM_INTERNAL bool CrmIsXmlSafe(const char *text);

// True when text can be a tool's argument and nothing more: not NULL, no leading '-' (a
// tool would read it as an option) and no control character. An empty text passes.
KOVAHA_CRM_INTERNAL bool CrmIsSafeArgument(const char *text);

// The one check of a configured host name before it becomes an id, XPath or XML text as
// well as a tool argument: CrmIsXmlSafe and CrmIsSafeArgument. An empty name passes: it
// can change nothing.
KOVAHA_CRM_INTERNAL bool CrmIsSafeHostName(const char *name);

// CrmIsSafeHostName for a name that also becomes part of a file name: no '/' either, which
// would put the file elsewhere.
KOVAHA_CRM_INTERNAL bool CrmIsSafeHostFileName(const char *name);

// The node's configured host name into host (size bytes): 1 when it is not empty and
// CrmIsSafeHostName; 0 otherwise (an unsafe name is logged with the EINVAL text).
KOVAHA_CRM_INTERNAL int CrmGetSafeNodeHostName(_tag_NODE_TYPE_ node, char *host, int size);

}  // namespace kovaha

#endif
