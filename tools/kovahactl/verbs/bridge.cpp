// SPDX-License-Identifier: LGPL-2.1-or-later
// The verb over the main-library bridge: bridge check, bridge env.
#include <cstdlib>

#include "kovaha_bridge.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// Failures leave through Failed, so the printed result is only ever opened=true, never false.
int Check(const Invocation &inv) {
  const int rc = KOVAHADlInit();
  // Tested before the general case: -2 is nonzero too and would otherwise be reported as a library
  // that cannot be opened.
  if (rc == -2) return Failed(inv, "HA is not enabled");
  if (rc != 0) return Failed(inv, "cannot open the main library");
  KOVAHADlClose();
  return Print(inv, {{"opened", true}});
}

int Env(const Invocation &inv) {
  if (HAEnvPathInit() != 0) return Failed(inv, "cannot set the environment");
  // Read after HAEnvPathInit, so the output shows this process's environment as that call left it.
  const char *path = std::getenv("PATH");
  const char *ocfRoot = std::getenv("OCF_ROOT");
  // getenv gives null for an unset variable, which cannot become a JSON string; unset and empty
  // therefore print alike.
  return Print(inv, {{"PATH", path != nullptr ? path : ""}, {"OCF_ROOT", ocfRoot != nullptr ? ocfRoot : ""}});
}

const VerbRegistration kBridge(
    {.name = "bridge",
     .help = "check: opens and closes the package's main library; env: the PATH and OCF_ROOT "
             "that the main library's tools get.",
     .subcommands = {{.word = "check", .run = Check}, {.word = "env", .run = Env}},
     .output = "check: opened (true); env: PATH, OCF_ROOT."});

}  // namespace
}  // namespace kovahactl
