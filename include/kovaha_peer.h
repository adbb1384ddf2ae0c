// Peer messaging: the peer message transport, the log relay, remote storage commands and space markers.
#ifndef KOVAHA_PEER_H
#define KOVAHA_PEER_H

#include "kovaha_export.h"

// ---- message transport ----

// ---- log relay ----

// ---- remote storage commands and markers ----

#endif
