// The records of the sync reports. The destructor is defined here, out of line, so that
// programs built against the library share its one exported definition.
#include "kovaha_sync.h"

LsyncdEvent::~LsyncdEvent() = default;
