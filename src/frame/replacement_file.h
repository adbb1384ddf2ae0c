// A temporary file beside a path ("<path>.XXXXXX", mode 0600, close-on-exec) that takes the
// path's place by rename only when committed, so a failure at any point leaves the original
// as it was; an uncommitted one is removed when it goes out of scope.
//
// Every step answers 0 or the error code for the caller to record with its own source
// position (HA_ERR_SET): ERR_OPEN_FAILED, ERR_WRITE_FAILED, ERR_RENAME_FAILED.
#ifndef KOVAHA_FRAME_REPLACEMENT_FILE_H
#define KOVAHA_FRAME_REPLACEMENT_FILE_H

#include <stdio.h>

#include "base/unique_file.h"

namespace kovaha {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile &) = delete;
  ReplacementFile &operator=(const ReplacementFile &) = delete;

  // Creates the temporary file beside path and a write stream on it.
  int Open(const char *path);
  FILE *stream() const { return out_.get(); }
  // Copies what is left of in, line by line and unchanged; a read that stops short of the
  // end of in answers readFailureCode, a failed write ERR_WRITE_FAILED.
  int CopyRest(FILE *in, int readFailureCode);
  // Closes the stream (a failed flush is ERR_WRITE_FAILED) and renames over the path.
  int Commit();

 private:
  const char *target_ = nullptr;
  char tmpPath_[4096] = {0};
  bool created_ = false;
  UniqueFile out_;
};

}  // namespace kovaha

#endif
