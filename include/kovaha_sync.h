// Config-sync daemon client: the command channel, rsync password files, status and event reports.
#ifndef KOVAHA_SYNC_H
#define KOVAHA_SYNC_H

#include "kovaha_export.h"

// ---- command channel ----

// ---- status and event reports ----

#endif
