// SPDX-License-Identifier: LGPL-2.1-or-later
// The main library, opened at run time with one process-wide reference count.
#include <dlfcn.h>

#include "base/fixed_paths.h"
#include "base/no_throw.h"
#include "frame/halog.h"
#include "kovaha_bridge.h"

void *gHADLHandle = nullptr;
int gHADLHandleRef = 0;

namespace {

void CloseMainLibrary() {
  if (gHADLHandle != nullptr) dlclose(gHADLHandle);
  gHADLHandle = nullptr;
}

}  // namespace

static int KOVAHADlInitUnguarded(void) {
  static constexpr char kLogUnit[] = "ha_dl_init";
  if (gHADLHandleRef < 0) {
    HA_LOG_ERR("gHADLHandleRef < 0.");
    gHADLHandleRef = 0;
  }
  // Once open, the library stays usable for its holders even if HA is switched off
  // meanwhile; only opening from the closed state asks.
  if (gHADLHandle == nullptr) {
    if (KOVAHAIsRunning() == 0) return -2;
    if (HAEnvPathInit() != 0) {
      HA_LOG_ERR("Failed to HAEnvPathInit.\n");
      return -1;
    }
    // Local scope: the main library's symbols must not take part in later lookups of the
    // caller's other objects.
    gHADLHandle = dlopen(kovaha::SysPath(kovaha::kPathMainLibrary), RTLD_LAZY);
    if (gHADLHandle == nullptr) {
      HA_LOG_ERR("Failed to dlopen.\n");
      return -1;
    }
  }
  ++gHADLHandleRef;
  return 0;
}

static void KOVAHADlCloseUnguarded(void) {
  static constexpr char kLogUnit[] = "ha_dl_close";
  if (gHADLHandleRef < 0) {
    HA_LOG_ERR("gHADLHandleRef < 0.");
    gHADLHandleRef = 0;
    CloseMainLibrary();
    return;
  }
  if (gHADLHandleRef == 0) {
    if (gHADLHandle == nullptr) return;
    HA_LOG_ERR("gHADLHandleRef == 0 but gHADLHandle exists.");
    CloseMainLibrary();
    return;
  }
  if (--gHADLHandleRef == 0) CloseMainLibrary();
}

static int KOVAHADlGetFPUnguarded(const char *name, void **address) {
  static constexpr char kLogUnit[] = "ha_dl_get_fp";
  // A null name is refused like a null out pointer: the loader would crash on it.
  if (name == nullptr || address == nullptr) {
    HA_ERR_SET(ERR_BAD_PARAMETER);
    HA_LOG_ERR("Failed to KOVAHADlGetFP: %s.\n", name != nullptr ? name : "(null)");
    return -1;
  }
  int taken = KOVAHADlInit();
  if (taken == -1) {
    HA_LOG_ERR("Failed to KOVAHADlGetFP: %s.\n", name);
    return -1;
  }
  if (taken != 0) return taken;

  dlerror();  // a stale error must not be taken for this lookup's
  *address = dlsym(gHADLHandle, name);
  const char *error = dlerror();
  if (error == nullptr && *address != nullptr) return 0;

  KOVAHADlClose();
  HA_LOG_ERR("Failed to KOVAHADlGetFP: %s.\n", name);
  return -1;
}

int KOVAHADlInit(void) {
  return kovaha::NoThrow(-1, [] { return KOVAHADlInitUnguarded(); });
}

void KOVAHADlClose(void) {
  kovaha::NoThrow([] { KOVAHADlCloseUnguarded(); });
}

int KOVAHADlGetFP(const char *name, void **address) {
  return kovaha::NoThrow(-1, [&] { return KOVAHADlGetFPUnguarded(name, address); });
}

int KOVAHADlKeepHandle(void) {
  return kovaha::NoThrow(-1, [] { return KOVAHADlInit(); });
}

void KOVAHADlKeepHandleRelease(void) {
  kovaha::NoThrow([] { KOVAHADlClose(); });
}
