// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's rewrites through a temporary file beside the original (AtomicRewrite:
// "<path>.XXXXXX", mode 0600, close-on-exec, synced to disk and renamed into place only
// when committed), with each failed step turned into the error code its callers record.
// The file put in place keeps the temporary file's mode 0600 and owner.
//
// Every step answers 0 or the error code for the caller to record with its own source
// position (HA_ERR_SET): ERR_OPEN_FAILED, ERR_WRITE_FAILED, ERR_RENAME_FAILED.
#ifndef KOVAHA_FRAME_REPLACEMENT_FILE_H
#define KOVAHA_FRAME_REPLACEMENT_FILE_H

#include <stdio.h>

#include "base/atomic_rewrite.h"

namespace kovaha {

class ReplacementFile {
 public:
  // Creates the temporary file beside path and a write stream on it.
  int Open(const char *path);
  FILE *stream() const { return temp_.stream(); }
  // Writes size bytes of data; a failure is ERR_WRITE_FAILED.
  int Write(const void *data, size_t size);
  // Copies what is left of in, line by line and unchanged; a read that stops short of the
  // end of in answers readFailureCode, a failed write ERR_WRITE_FAILED.
  int CopyRest(FILE *in, int readFailureCode);
  // Flushes and syncs the temporary file so that only the rename is left (a failure is
  // ERR_WRITE_FAILED): for files that are put in place together.
  int Flush();
  // Flushes and syncs the temporary file (a failure is ERR_WRITE_FAILED) and renames it
  // over the path. Once renamed the new file stands: a folder that cannot be synced after
  // that is logged, and the answer is 0.
  int Commit();

 private:
  // The error code of the step that failed, 0 when none did.
  int ErrorCode() const;

  AtomicRewrite temp_;
};

}  // namespace kovaha

#endif
