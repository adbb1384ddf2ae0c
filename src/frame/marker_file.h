// SPDX-License-Identifier: LGPL-2.1-or-later
// Empty marker files that the package's programs leave for one another in world-writable
// places (/tmp and below).
#ifndef KOVAHA_FRAME_MARKER_FILE_H
#define KOVAHA_FRAME_MARKER_FILE_H

namespace kovaha {

// Creates an empty marker if it is missing, keeping one that is there. A planted symbolic
// link (dangling or not) is refused rather than followed: exclusive creation never follows
// one, and what was already there must be a plain file. 0, or -1.
int TouchMarkerFile(const char *path);

}  // namespace kovaha

#endif
