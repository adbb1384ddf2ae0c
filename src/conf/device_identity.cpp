// SPDX-License-Identifier: LGPL-2.1-or-later
// The serial numbers and model the cluster presents, with the appliance's own as fallback.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "base/unique_fd.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/priority_bracket.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

namespace {

// The kernel publishes serial numbers of at most 35 characters, with a newline.
constexpr size_t kKernelSerialSize = 36;

// The serial number from the kernel file into buf; 0, or -1.
int KernelSerialGet(const char *path, char *buf, unsigned int size) {
  kovaha::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    HA_LOG_ERR("Failed to get serial number");
    return -1;
  }
  char serial[kKernelSerialSize] = {0};
  if (read(fd.get(), serial, sizeof serial) < 0) {
    HA_LOG_ERR("Failed to get serial number");
    return -1;
  }
  serial[sizeof serial - 1] = '\0';
  size_t len = strlen(serial);
  if (len > 0 && serial[len - 1] == '\n') serial[--len] = '\0';
  if (len < size) {
    snprintf(buf, size, "%s", serial);
    return 0;
  }
  // A cut serial number would name another device: hand back nothing and say so.
  memset(buf, 0, size);
  HA_ERR_SET(ERR_BAD_PARAMETER);
  return -1;
}

}  // namespace

static int KOVAHAGetSNUnguarded(int custom, char *buf, unsigned int size) {
  kovaha::PriorityBracket bracket;
  if (buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  const HA_CONF_TYPE type = custom == 0 ? HA_CONF_SN : HA_CONF_SN_CUSTOM;
  if (KOVAHAGetConf(type, 0, buf, static_cast<int>(size)) == 0) return 0;
  HA_LOG_ERR("Failed to get HA serial number from conf.");
  return KernelSerialGet(SysPath(custom == 0 ? kovaha::kPathKernelSerial : kovaha::kPathKernelCustomSerial), buf, size);
}

int KOVAHAGetSN(int custom, char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetSNUnguarded(custom, buf, size); });
}

static int KOVAHAGetModelUnguarded(char *buf, unsigned int size) {
  kovaha::PriorityBracket bracket;
  if (buf == nullptr || size == 0) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (KOVAHAGetConf(HA_CONF_MODEL, 0, buf, static_cast<int>(size)) == 0) return 0;
  // The appliance may have no model name at all; the answer is then an empty one.
  buf[0] = '\0';
  if (KVLIBFileGetKeyValue(SysPath(kovaha::kPathInfoDefaults), "upnpmodelname", buf, static_cast<int>(size), 0) < 0) {
    HA_LOG_ERR("Failed to get model name from /etc.defaults/kovainfo.conf");
    return -1;
  }
  return 0;
}

int KOVAHAGetModel(char *buf, unsigned int size) {
  return kovaha::NoThrow(-1, [&] { return KOVAHAGetModelUnguarded(buf, size); });
}
