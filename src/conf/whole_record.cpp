// SPDX-License-Identifier: LGPL-2.1-or-later
// The whole configuration as one record, its reset to the defaults and the removal of the
// other node's values.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "base/atomic_rewrite.h"
#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "conf/cache_fill.h"
#include "conf/type_keys.h"
#include "frame/halog.h"
#include "frame/sz_owners.h"
#include "frame/tool_watch.h"

static constexpr char kLogUnit[] = "conf";

using kovaha::SysPath;

namespace {

constexpr int kHashCapacity = 1024;

// Every value of the record: its type, its key and its place in the record.
struct StoredValue {
  HA_CONF_TYPE type;
  char key[kovaha::kConfKeySize];
  size_t offset;
  size_t width;
};

constexpr size_t CountStoredValues() {
  size_t count = 0;
  for (int t = 0; t < kovaha::kConfStoredTypes; ++t) count += kovaha::kConfTypes[t].slots;
  return count;
}

using StoredValues = std::array<StoredValue, CountStoredValues()>;

// Made once: the record's keys are the same at every call, and putting them together was a
// fifth of a whole-record read.
const StoredValues &StoredValueTable() {
  static const StoredValues table = [] {
    StoredValues values{};
    size_t i = 0;
    kovaha::ConfForEachStoredValue([&](HA_CONF_TYPE type, unsigned int idx, const kovaha::ConfTypeInfo &f) {
      StoredValue &v = values[i++];
      v.type = type;
      kovaha::ConfKeyFormat(type, idx, v.key, sizeof v.key);
      v.offset = f.offset + idx * f.width;
      v.width = f.width;
      return true;
    });
    return values;
  }();
  return table;
}

// Visits every value of the record in key order. visit(type, key, offset, width) gets the
// value's place in the record and returns false to stop; the result is false when it stopped.
template <typename Visit>
bool ForEachValue(Visit visit) {
  for (const StoredValue &v : StoredValueTable()) {
    if (!visit(v.type, v.key, v.offset, v.width)) return false;
  }
  return true;
}

}  // namespace

static int HAConfStructGetUnguarded(HA_CONF_STRUCT *conf) {
  if (conf == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  // One read of the file: every field comes from the same version of it, also while another
  // process rewrites it, and the cost is one parse whatever the number of keys.
  // The platform makes the hash, sized from the file's lines.
  kovaha::SzHash pairs;
  const bool read = KVLIBFileGetPair(SysPath(kovaha::kPathHaConf), pairs.addr()) != -1;
  int result = -1;
  ForEachValue([&](HA_CONF_TYPE type, const char *key, size_t offset, size_t width) {
    const char *value = read ? KVLIBSzHashGetValue(pairs.get(), key) : nullptr;
    if (!read) {
      HA_LOG_ERR("Failed to get key:%s", key);
    } else if (value == nullptr) {
      // Slot keys are written as a full set, so a gap there is an error; a plain key may
      // simply not be in use.
      if (type >= kovaha::kConfIndexedFirst)
        HA_LOG_ERR("There is no key:%s", key);
      else
        HA_LOG_DEBUG("There is no key:%s", key);
    } else {
      // Cut to the field's width, terminated.
      char *field = reinterpret_cast<char *>(conf) + offset;
      const size_t len = strnlen(value, width - 1);
      memcpy(field, value, len);
      field[len] = '\0';
      result = 0;
    }
    return true;
  });
  return result;
}

int HAConfStructGet(HA_CONF_STRUCT *conf) {
  return kovaha::NoThrow(-1, [&] { return HAConfStructGetUnguarded(conf); });
}

static int HAConfStructSetUnguarded(const HA_CONF_STRUCT *conf) {
  kovaha::SzHash hash(kHashCapacity);
  if (!hash) {
    HA_LOG_ERR("Failed to alloc");
    return -1;
  }
  if (conf == nullptr) {
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  bool refused = false;
  const bool filled = ForEachValue([&](HA_CONF_TYPE type, const char *key, size_t offset, size_t width) {
    // The corosync key is the cluster's shared secret, set up by its own path, never from a
    // record.
    if (type == HA_CONF_COROSYNC_KEY) return true;
    // A caller's field need not be terminated within its width; take no more than the width.
    const char *field = reinterpret_cast<const char *>(conf) + offset;
    const std::string value(field, strnlen(field, width));
    if (!kovaha::ConfValueIsStorable(value.c_str())) {
      refused = true;
      return false;
    }
    if (KVLIBSzHashSetValue(hash.addr(), key, value.c_str()) < 0) {
      HA_LOG_ERR("Failed to set hash, key: %s, value: %s", key, value.c_str());
      return false;
    }
    return true;
  });
  if (refused) {
    // A line break in a field would put a key of its own into ha.conf.
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERRNO_TEXT(EINVAL);
    return -1;
  }
  if (!filled) return -1;
  // Any cached value may change: the cache goes first, so that no crash leaves it giving
  // what ha.conf no longer holds (and no reader takes an old copy afterwards).
  if (!kovaha::ConfCacheForget(nullptr, nullptr) ||
      KVLIBFileSetKeys(SysPath(kovaha::kPathHaConf), hash.get(), 0, kovaha::kConfLineFormat) <= 0) {
    HA_LOG_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  return 0;
}

int HAConfStructSet(const HA_CONF_STRUCT *conf) {
  return kovaha::NoThrow(-1, [&] { return HAConfStructSetUnguarded(conf); });
}

namespace {

// Replaces ha.conf with a copy of the defaults made by the copy program: into a temporary
// file beside it, synced, then renamed over it, so that ha.conf is either as it was or the
// whole defaults (a copy straight onto it would leave it cut mid-line on a full disk). The
// temporary file has a fixed name, so one left by a reset that was killed goes with the
// next. It takes ha.conf's mode and owner (the defaults' when there is none yet), as a
// copy onto it kept them. 0 or -1.
int CopyDefaultsOverConf(const char *conf, const char *defaults) {
  const std::string temp = std::string(conf) + ".reset";
  unlink(temp.c_str());
  struct stat like;
  if (stat(conf, &like) != 0 && stat(defaults, &like) != 0) return -1;
  kovaha::AtomicRewrite copy;
  if (copy.CreateAs(conf, temp) != 0) return -1;
  const int fd = fileno(copy.stream());
  if ((like.st_uid != geteuid() || like.st_gid != getegid()) && fchown(fd, like.st_uid, like.st_gid) != 0) return -1;
  if (fchmod(fd, like.st_mode & 07777) != 0) return -1;
  if (kovaha::RunToolWithinBound(kovaha::kPathCp, [&] {
        return KVLIBExec(SysPath(kovaha::kPathCp), "-f", defaults, temp.c_str(), nullptr);
      }) != 0)
    return -1;
  if (copy.Commit() != 0) return -1;
  if (copy.directory_sync_error() != 0)
    HA_LOG_WARN("Failed to sync the folder of %s: %s", conf, strerror(copy.directory_sync_error()));
  return 0;
}

}  // namespace

static int KOVAHAResetConfUnguarded() {
  const SysPath conf(kovaha::kPathHaConf);
  const SysPath defaults(kovaha::kPathHaConfDefaults);
  if (KVLIBFileExist(defaults) == 1) {
    // Every value may change: the cache goes first, as for the whole record.
    if (!kovaha::ConfCacheForget(nullptr, nullptr)) {
      HA_LOG_ERR("Failed to copy ha.conf.");
      return -1;
    }
    if (CopyDefaultsOverConf(conf, defaults) != 0) {
      HA_LOG_ERR("Failed to copy ha.conf.");
      return -1;
    }
    return 0;
  }

  // No defaults shipped: keep every key and empty its value.
  kovaha::SzHash hash(kHashCapacity);
  kovaha::SzList keys(kHashCapacity);
  if (!hash || !keys) {
    HA_LOG_ERR("Failed to alloc.");
    return -1;
  }
  if (KVLIBFileGetPair(conf, hash.addr()) == -1) {
    HA_LOG_ERR("Failed to get pair.");
    return -1;
  }
  if (KVLIBSzHashEnumKey(hash.get(), keys.addr()) == -1) {
    HA_LOG_ERR("Failed to enum key.");
    return -1;
  }
  // A file without pairs is already reset; writing an empty set would only report failure.
  if (keys.get()->nCount == 0) return 0;
  if (!kovaha::ConfCacheForget(nullptr, nullptr)) {
    HA_LOG_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  for (int i = 0; i < keys.get()->nCount; ++i) {
    const char *key = KVLIBSzListGet(keys.get(), i);
    if (KVLIBSzHashSetValue(hash.addr(), key, "") < 0)
      HA_LOG_ERR("Failed to set hash key(%s) for empty string value.", key);
  }
  if (KVLIBFileSetKeys(conf, hash.get(), 0, kovaha::kConfLineFormat) <= 0) {
    HA_LOG_ERR("Failed to set keys to ha.conf");
    return -1;
  }
  return 0;
}

int KOVAHAResetConf() {
  return kovaha::NoThrow(-1, [] { return KOVAHAResetConfUnguarded(); });
}

static int KOVAHACleanConfRemoteUnguarded() {
  // The remote types resolve afresh at each write. Once the other node's host name is
  // emptied the resolution stays put: on host0 the other node is host1 by name, and on the
  // other node the emptied host0 no longer matches its own name.
  if (KOVAHASetConf(HA_CONF_IS_HYBRID, 0, "false") != 0) {
    HA_LOG_ERR("failed to clean is_hybrid.");
    return -1;
  }
  if (KOVAHASetConf(HA_CONF_REMOTE_HOST, 0, "") != 0) {
    HA_LOG_ERR("failed to clean remote host.");
    return -1;
  }
  if (KOVAHASetConf(HA_CONF_REMOTE_IP, 0, "") != 0) {
    HA_LOG_ERR("failed to clean remote ip.");
    return -1;
  }
  for (int idx = 0; idx < static_cast<int>(kovaha::kConfSlots); ++idx) {
    if (KOVAHASetConf(HA_CONF_REMOTE_MAC, idx, "") != 0) {
      HA_LOG_ERR("failed to clean remote mac.");
      return -1;
    }
  }
  return 0;
}

int KOVAHACleanConfRemote() {
  return kovaha::NoThrow(-1, [] { return KOVAHACleanConfRemoteUnguarded(); });
}
