// SPDX-License-Identifier: LGPL-2.1-or-later
// Verbs that watch the pair: metrics (for Prometheus, on standard output or as
// node_exporter's textfile) and watch (a live view in the terminal).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "observe/metrics_textfile.h"
#include "observe/pair_metrics.h"
#include "observe/pair_state.h"
#include "observe/terminal_watch.h"
#include "run/failure.h"
#include "run/invocation.h"
#include "run/outcome.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

// A sick pair is what the page is for: it is printed whatever could not be asked (the up
// series say what), and only a page that cannot be written fails.
int Metrics(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (inv.json) return UsageError(inv, "metrics prints the Prometheus text format, not JSON (status --json does)");
  // The page is complete before the destination is chosen, so standard output and the textfile get
  // the same text and a failed write cannot be caused by half a collection.
  const std::string page = PairMetricsText(CollectPairState());
  if (inv.Has("textfile")) {
    // The option's value is looked up just after Has has confirmed that it was given.
    const std::string &dir = inv.options.at("textfile");
    if (dir.empty()) return UsageError(inv, "--textfile takes a folder");
    // WriteMetricsTextfile sets step to the action that failed, worded to fit after "cannot", and
    // returns an errno value that strerror can explain.
    const char *step = "";
    if (const int rc = WriteMetricsTextfile(dir, page, &step); rc != 0)
      return Failed(inv, "cannot %s %s/%s: %s", step, dir.c_str(), kMetricsTextfileName, std::strerror(rc));
    return kExitOk;
  }
  // Written by length, straight to stdout instead of through Print, because the page is not a set
  // of named values.
  std::fwrite(page.data(), 1, page.size(), stdout);
  NotePrinted();
  return kExitOk;
}

int Watch(const Invocation &inv) {
  if (!inv.args.empty()) return UsageError(inv);
  if (inv.json) return UsageError(inv, "watch is a view for people, not JSON (status --full --json is)");
  long seconds;
  // The order matters: seconds is compared just after NumberOption has succeeded and set it. The
  // upper limit of 3600 is passed in, but the lower one is tested here, so that --interval=0 is
  // refused. The range also makes the cast to int below lossless.
  if (!NumberOption(inv, "interval", kWatchDefaultSeconds, &seconds, 3600) || seconds < 1)
    return UsageError(inv, "--interval takes a number of seconds (1 to 3600)");
  if (WatchPair(static_cast<int>(seconds)) != 0) return Failed(inv, "cannot set up the terminal");
  // WatchPair draws the view itself, so the output is noted here, as Metrics does after its
  // fwrite.
  NotePrinted();
  return kExitOk;
}

// There is no output field: the page has its own format, and --json is refused.
const VerbRegistration kMetrics(
    {.name = "metrics",
     .synopsis = "metrics [--textfile DIR]",
     .help = "Prints the pair's state in the Prometheus text exposition format (series kovaha_*: up by source, "
             "node_status, pair_status, node_role, resource_running, resource_promoted, failed_operations, "
             "resource_failures, ha_enabled, service_active, binding, collection_duration_seconds), also when "
             "Pacemaker is down (then kovaha_up{source=\"pacemaker\"} is 0 and what only the resource manager can "
             "say is left out). With --textfile the page replaces DIR/kovaha.prom for node_exporter's textfile "
             "collector, through a temporary file and a rename.",
     .options = {{.name = "textfile", .value = "DIR", .help = "writes DIR/kovaha.prom instead of printing"}},
     .run = Metrics});
// The 5 seconds in the texts repeat kWatchDefaultSeconds, and the 3600 repeats the limit in Watch;
// change them together.
const VerbRegistration kWatch(
    {.name = "watch",
     .synopsis = "watch [--interval SECONDS]",
     .help = "Shows the pair in the terminal, looked at again every SECONDS (5 when not given) and redrawn in "
             "place: the nodes with their status and role, where the chain runs and which node holds each "
             "promoted instance, failed operations, HA and sync state, the time of the last refresh. q or Ctrl-C "
             "leaves. Not on a terminal it prints the view once.",
     .options = {{.name = "interval",
                  .letter = 'i',
                  .value = "SECONDS",
                  .help = "looks again every SECONDS (1 to 3600; 5 when not given)"}},
     .run = Watch});

}  // namespace
}  // namespace kovahactl
