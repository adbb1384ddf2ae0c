// SPDX-License-Identifier: LGPL-2.1-or-later
// The binding and unbinding step numbers in the status file, and whether a binding runs.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/trusted_file.h"
#include "frame/halog.h"
#include "kovaha_state.h"

static constexpr char kLogUnit[] = "ha";

using kovaha::SysPath;

namespace {

constexpr char kKeyBinding[] = "BINDING";
constexpr char kKeyUnbinding[] = "UNBINDING";
constexpr char kStatusLineFormat[] = "%s=\"%s\"\n";
constexpr int kValueSize = 1024;

// `what` names the procedure in the log lines: "binding" or "unbinding".
template <typename Step>
int ProgressGet(const char *key, const char *what, Step *progress) {
  if (progress == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  *progress = static_cast<Step>(0);
  char value[kValueSize] = {0};
  if (KVLIBFileGetKeyValue(SysPath(kovaha::kPathHaStatus), key, value, sizeof value, 0) < 1) {
    HA_LOG_ERR("Failed to get %s progress " HA_LAST_ERR_FMT, what, HA_LAST_ERR_ARGS);
    return -1;
  }
  // Read as atoi would: a value that is not a number is step 0.
  *progress = static_cast<Step>(strtol(value, nullptr, 10));
  return 0;
}

int ProgressSet(const char *key, const char *what, int step) {
  char value[kValueSize] = {0};
  snprintf(value, sizeof value, "%d", step);
  const SysPath path(kovaha::kPathHaStatus);
  if (KVLIBFileSetKeyValue(path, key, value, kStatusLineFormat) != 1) {
    if (errno == kovaha::kNotOurs) HA_LOG_NOT_OURS(path.c_str());
    HA_LOG_ERR("Failed to set %s progress " HA_LAST_ERR_FMT, what, HA_LAST_ERR_ARGS);
    return -1;
  }
  return 0;
}

}  // namespace

int BindingProgressGet(_tag_BindingProgress *progress) {
  return kovaha::NoThrow(-1, [&] { return ProgressGet(kKeyBinding, "binding", progress); });
}

int BindingProgressSet(_tag_BindingProgress progress) {
  return kovaha::NoThrow(-1, [&] { return ProgressSet(kKeyBinding, "binding", progress); });
}

int UnbindingProgressGet(_tag_UnbindingProgress *progress) {
  return kovaha::NoThrow(-1, [&] { return ProgressGet(kKeyUnbinding, "unbinding", progress); });
}

int UnbindingProgressSet(_tag_UnbindingProgress progress) {
  return kovaha::NoThrow(-1, [&] { return ProgressSet(kKeyUnbinding, "unbinding", progress); });
}

int HAIsBinding(void) {
  return kovaha::NoThrow(0, [&] {
    // Both files are under /tmp: only files of ours count.
    if (kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathPassiveIsBinding))) return 1;
    // No status file simply means no binding has ever been recorded: not worth a log line.
    if (!kovaha::TrustedFileExists(AT_FDCWD, SysPath(kovaha::kPathHaStatus))) return 0;
    _tag_BindingProgress step;
    if (BindingProgressGet(&step) != 0) return 0;
    return step == BINDING_PROGRESS_DONE ? 0 : 1;
  });
}
