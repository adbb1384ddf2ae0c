// Verbs over the main-library bridge: bridge check, bridge env.
#include <cstdio>
#include <cstdlib>

#include "kovaha_bridge.h"
#include "verbs.h"

namespace kovahactl {
namespace {

// Tries out the main-library bridge: one handler opens and closes the library, the other sets up
// the tool environment and prints two of its variables. Bridge picks between them by its single
// argument.
int Check() {
  int rc = KOVAHADlInit();
  // The raw code goes to stdout before it is judged, so failures print it too.
  std::printf("%d\n", rc);
  if (rc == 0) {
    // Close is paired only with an init that returned 0.
    KOVAHADlClose();
    return 0;
  }
  std::fprintf(stderr, rc == -2 ? "kovahactl: HA is not enabled\n" : "kovahactl: cannot open the main library\n");
  return 1;
}

int Env() {
  if (HAEnvPathInit() != 0) {
    std::fprintf(stderr, "kovahactl: cannot set the environment\n");
    return 1;
  }
  // getenv reads this process's own environment, so HAEnvPathInit must have run first.
  std::printf("PATH=%s\n", std::getenv("PATH"));
  std::printf("OCF_ROOT=%s\n", std::getenv("OCF_ROOT"));
  return 0;
}

int Bridge(const Args &args) {
  if (args.size() == 1 && args[0] == "check") return Check();
  if (args.size() == 1 && args[0] == "env") return Env();
  return UsageError("bridge");
}

const VerbRegistration kBridge({"bridge", "bridge check | bridge env",
                                "check: opens and closes the main library, prints 0 (it opens), -2 (HA not "
                                "enabled) or -1 (failed); env: prints PATH and OCF_ROOT as the main "
                                "library's tools get them.",
                                Bridge});

}  // namespace
}  // namespace kovahactl
