// SPDX-License-Identifier: LGPL-2.1-or-later
// Replacing a file's whole content so that readers, and the file after a power loss, see
// either the old content or the new, never a part.
//
// The new content goes into a temporary file beside the path ("<path>.XXXXXX", mode 0600
// while it is written, close-on-exec). Commit flushes it, syncs it to disk, renames it over
// the path and then syncs the directory, so the rename itself survives a power loss. On any
// failure before the rename, and when an uncommitted rewrite goes out of scope, the
// temporary file is removed and the original stays as it was.
//
// Once the rename is done the new content is what every reader sees, so Commit succeeds
// even when the directory cannot be synced after it: a failure there would tell the caller
// the file is as it was when it is not (one that retries would apply its change twice).
// That error is kept instead (directory_sync_error()) for the caller to log.
//
// A writer killed or cut off by a crash before the rename leaves its temporary file
// behind; the next rewrite of the same path (Create) takes such files away. The writer
// holds a lock on its temporary file until the rename (HoldTemporary), so a file of that
// name whose lock is free is one nobody writes any more: only those, and only the caller's
// own, go.
//
// Each step answers 0 or an errno value and leaves errno set to it; the failed step is
// kept (failed_step()) so that callers with their own error records can tell a file that
// could not be made from one that could not be written or put in place.
#ifndef KOVAHA_BASE_ATOMIC_REWRITE_H
#define KOVAHA_BASE_ATOMIC_REWRITE_H

#include <stdio.h>

#include <string>

#include "base/unique_fd.h"
#include "base/unique_file.h"

namespace kovaha {

class AtomicRewrite {
 public:
  enum class Step {
    kNone,    // nothing failed
    kCreate,  // the temporary file or its stream could not be made
    kWrite,   // writing, flushing, syncing or closing the temporary file failed
    kRename,  // it could not take the path's place, or the directory could not be synced
  };

  AtomicRewrite() = default;
  ~AtomicRewrite();
  AtomicRewrite(const AtomicRewrite &) = delete;
  AtomicRewrite &operator=(const AtomicRewrite &) = delete;

  // Creates the temporary file beside path and a write stream on it, after removing the
  // temporary files of path that killed writers left.
  int Create(const char *path);
  // Likewise, under the name temp (beside path, made by the caller, which may need to know
  // it before the file exists); EEXIST when something is there already.
  int CreateAs(const char *path, const std::string &temp);
  // The write stream; its descriptor may also be given a final mode or owner (fchmod,
  // fchown) before Commit.
  FILE *stream() const { return out_.get(); }
  // Writes size bytes of data to the stream. Write and Commit after a failed Create, or
  // once the rewrite is over, answer EBADF.
  int Write(const void *data, size_t size);
  // Flushes, syncs and closes the temporary file, so that only the rename is left; Commit
  // does it when it has not been done. For callers that put several files in place at
  // once: everything that can fail before a rename is done for all of them first.
  int Flush();
  // Flush if still to be done, then renames the temporary file over the path and syncs
  // the directory (see above: 0 once the rename is done).
  int Commit();
  Step failed_step() const { return failed_; }
  // The errno value of a directory sync that failed after the rename, else 0.
  int directory_sync_error() const { return directory_sync_error_; }
  // The path being rewritten, as given to Create.
  const std::string &path() const { return target_; }

 private:
  int Fail(Step step, int error);
  // Takes the created temporary file's descriptor (or the failure to create it).
  int Opened(UniqueFd fd);

  std::string target_;
  std::string temp_;
  bool created_ = false;
  bool flushed_ = false;
  Step failed_ = Step::kNone;
  int directory_sync_error_ = 0;
  UniqueFile out_;
  UniqueFd held_;  // the temporary file's lock, held until it is renamed or removed
};

// Makes the names made, renamed or removed in the folder survive a power loss: 0 or an
// errno value. A filesystem that cannot sync a folder (EINVAL) or one mounted read-only
// (EROFS, where no name could have changed) has nothing to sync.
int SyncFolder(int folder);
int SyncFolder(const std::string &folder);
// The folder holding path, "." for a bare name.
std::string FolderOf(const std::string &path);

// Temporary files beside a name, and those that writers killed or cut off by a crash left.
// The writer holds a lock on its file from its creation until it is in place: an open-file
// lock (F_OFD_SETLK), which neither flock nor the process's own fcntl locks of the file
// meet, held as long as a descriptor of that opening is. HoldTemporary takes it on the
// just-made file fd, waiting a second at most for a clean-up that holds it; false with
// ENOENT when a clean-up removed the file before that, with ETIMEDOUT when one still holds
// it (make another, either way), or with errno. ReleaseTemporary gives it up once the name
// is the final one.
bool HoldTemporary(int fd);
void ReleaseTemporary(int fd);
// Removes the files in the folder dir named prefix and suffix_length more characters that
// are the caller's own and that nobody holds: temporary files their writers left.
void RemoveLeftTemporaries(int dir, const std::string &prefix, size_t suffix_length);

}  // namespace kovaha

#endif
