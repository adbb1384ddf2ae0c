// SPDX-License-Identifier: LGPL-2.1-or-later
// The node status query for the library's own queries that ask it on the way, which have
// seen HA enabled already within the same call.
#ifndef KOVAHA_STATE_NODE_STATUS_H
#define KOVAHA_STATE_NODE_STATUS_H

#include "kovaha_state.h"

namespace kovaha {

// HANodeStatusGet for a caller that has just found HA enabled: the same answer and log
// lines, without reading the HA marker again. The name of the node it asked the monitor
// about goes into name (kHostnameSize bytes; empty when it asked nothing), for the caller
// to ask the resource tool about the same node without reading the names again.
_tag_NODE_STATUS_ NodeStatusWithHaEnabled(_tag_NODE_TYPE_ node, char *name);

}  // namespace kovaha

#endif
