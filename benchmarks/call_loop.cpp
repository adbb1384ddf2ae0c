// SPDX-License-Identifier: LGPL-2.1-or-later
// One call, or its reference, made N times in a sandbox of its own, for what is measured
// from outside a process: system calls (strace -c, which does not follow children, counts
// the caller only), instructions (callgrind) and paired whole-process runs. One untimed
// call comes first, so that a count taken at N and at N + K, subtracted, is K steady
// calls: the cache filled, the sandbox laid out.
//
//   call_loop CALL N [--ref REF] [--lines L] [--resource-lines K] [--resident-mib M]
//
// CALL and the references it has (REF):
//   cached-read   KOVAHAGetConf of the last key of a 158-key cache; read: the minimal C
//                 open + read + scan of the cache for the key
//   record        HAConfStructGet of an L-line ha.conf (160); read: one open + read + scan
//                 of its lines for their pairs
//   role-active, role-passive, pair-status, node-status
//                 KOVAHANodeRoleGet on the active and the passive node, HAStatusGet,
//                 HANodeStatusGet of this node, as a storage web-API caller; spawn: the
//                 same tool runs, started as the library's runner starts them; floor: those
//                 runs and the file reads the answer depends on, with plain system calls.
//                 The monitor prints K resource lines after the node lines (0).
// --resident-mib M: the caller first maps and touches M MiB.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "ballast.h"
#include "base/fixed_paths.h"
#include "bench_support.h"
#include "kovaha_conf.h"

namespace {

using kovaha::bench::Query;

int Usage() {
  fprintf(stderr,
          "usage: call_loop CALL N [--ref REF] [--lines L] [--resource-lines K] [--resident-mib M]\n"
          "  CALL: cached-read | record | role-active | role-passive | pair-status | node-status\n");
  return 2;
}

struct Options {
  std::string call;
  long n = 0;
  std::string ref;
  int lines = 160;
  int resourceLines = 0;
  size_t residentMib = 0;
};

bool Parse(int argc, char **argv, Options *o) {
  if (argc < 3) return false;
  o->call = argv[1];
  o->n = atol(argv[2]);
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--ref")
      o->ref = argv[i + 1];
    else if (flag == "--lines")
      o->lines = atoi(argv[i + 1]);
    else if (flag == "--resource-lines")
      o->resourceLines = atoi(argv[i + 1]);
    else if (flag == "--resident-mib")
      o->residentMib = static_cast<size_t>(atol(argv[i + 1]));
    else
      return false;
  }
  return o->n >= 0 && (argc - 3) % 2 == 0;
}

bool QueryOf(const std::string &call, Query *query) {
  if (call == "role-active")
    *query = Query::kRoleActive;
  else if (call == "role-passive")
    *query = Query::kRolePassive;
  else if (call == "pair-status")
    *query = Query::kPairStatus;
  else if (call == "node-status")
    *query = Query::kNodeStatus;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  if (!Parse(argc, argv, &o)) return Usage();
  Query query;
  const bool isQuery = QueryOf(o.call, &query);
  if (isQuery) kovaha::bench::BecomeWebApiCaller(argv);
  kovaha::bench::Ballast ballast(o.residentMib);
  if (!ballast.ok(o.residentMib)) {
    perror("mapping the ballast");
    return 2;
  }

  std::unique_ptr<kovaha::bench::Sandbox> sandbox;
  std::function<bool()> once;
  char value[1024];
  HA_CONF_STRUCT record;
  if (isQuery) {
    auto s = std::make_unique<kovaha::bench::QuerySandbox>(query, o.resourceLines);
    const kovaha::bench::QuerySandbox *q = s.get();
    if (o.ref.empty())
      once = [q] { return q->Call(); };
    else if (o.ref == "spawn")
      once = [q] { return q->SpawnRuns(); };
    else if (o.ref == "floor")
      once = [q] { return q->Floor(); };
    else
      return Usage();
    sandbox = std::move(s);
  } else if (o.call == "cached-read") {
    sandbox = std::make_unique<kovaha::bench::Sandbox>();
    sandbox->Write(kovaha::kPathHaConf, kovaha::bench::HaConfText(160));
    sandbox->Write(kovaha::kPathHaConfCache, kovaha::bench::ConfCacheText(true));
    const std::string cache = sandbox->Path(kovaha::kPathHaConfCache);
    if (o.ref.empty())
      once = [&] { return KOVAHAGetConf(HA_CONF_MAC1, 11, value, sizeof value) == 0 && value[0] != '\0'; };
    else if (o.ref == "read")
      once = [&, cache] { return kovaha::bench::ScanFileForKey(cache.c_str(), "mac1_11", value, sizeof value); };
    else
      return Usage();
  } else if (o.call == "record") {
    sandbox = std::make_unique<kovaha::bench::Sandbox>();
    sandbox->Write(kovaha::kPathHaConf, kovaha::bench::HaConfText(o.lines));
    const std::string conf = sandbox->Path(kovaha::kPathHaConf);
    if (o.ref.empty())
      once = [&] {
        memset(&record, 0, sizeof record);
        return HAConfStructGet(&record) == 0 && strcmp(record.host1, "nodeB") == 0;
      };
    else if (o.ref == "read")
      once = [&, conf] { return kovaha::bench::ScanEveryPair(conf.c_str()) >= o.lines; };
    else
      return Usage();
  } else {
    return Usage();
  }

  for (long i = 0; i <= o.n; ++i) {
    if (!once()) {
      fprintf(stderr, "call_loop: %s%s%s failed at call %ld\n", o.call.c_str(), o.ref.empty() ? "" : " --ref ",
              o.ref.c_str(), i);
      return 1;
    }
  }
  return 0;
}
