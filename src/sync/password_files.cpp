// SPDX-License-Identifier: LGPL-2.1-or-later
// The two password files of the sync transfer's rsync runs: the client side's password
// file and the rsync daemon's secrets file, both holding the caller's number.
#include <stdio.h>
#include <string.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "frame/replacement_file.h"
#include "kovaha_sync.h"

using kovaha::ReplacementFile;
using kovaha::SysPath;

namespace {

// Starts replacing a secret file's content with text (no newline added): a temporary file
// beside it, mode 0600 from its creation, so the secret is never readable by others. Put in
// place by rename, a link at the path is replaced, not followed, and a power cut leaves the
// old password or the new, never an empty file that a sync pair cannot log in with.
int PrepareSecretFile(ReplacementFile *file, const char *fixedPath, const char *text) {
  if (file->Open(SysPath(fixedPath)) != 0 || file->Write(text, strlen(text)) != 0) return -1;
  return file->Flush() == 0 ? 0 : -1;
}

}  // namespace

static int HASystemSyncGenPWFileUnguarded(unsigned int n) {
  char password[1024] = {0};
  ::snprintf(password, sizeof password, "%u", n);
  char secret[1024] = {0};
  ::snprintf(secret, sizeof secret, "root:%u", n);

  // Both files are written and synced before either takes its place, so a failure on the
  // way leaves the pair as it was rather than one file with a new password and one old.
  ReplacementFile client;
  ReplacementFile daemon;
  if (PrepareSecretFile(&client, kovaha::kPathRsyncPassword, password) != 0 ||
      PrepareSecretFile(&daemon, kovaha::kPathRsyncSecrets, secret) != 0)
    return -1;
  if (client.Commit() != 0) return -1;
  return daemon.Commit() == 0 ? 0 : -1;
}

int HASystemSyncGenPWFile(unsigned int n) {
  return kovaha::NoThrow(-1, [&] { return HASystemSyncGenPWFileUnguarded(n); });
}
