// SPDX-License-Identifier: LGPL-2.1-or-later
// The end of a run: what the cluster tools and the library said, the failure document and
// the check of standard output (see outcome.h).
#include "run/outcome.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "run/captured_output.h"
#include "run/failure.h"
#include "run/output.h"
#include "run/verb_table.h"

namespace kovahactl {
namespace {

struct Failure {
  bool recorded = false;
  Reason reason = Reason::kError;
  bool usage = false;
  std::string message;
  nlohmann::ordered_json lastError;
};

Failure gFailure;
bool gPrinted = false;
int gWriteError = 0;  // errno of the first failed write of a result

// The reason's word and the exit code Pacemaker's tools give for the same distinction.
struct ReasonName {
  const char *word;
  int crmExit;
};

ReasonName NameOf(Reason reason) {
  switch (reason) {
    case Reason::kNotInstalled: return {"not_installed", 5};
    case Reason::kUnavailable: return {"unavailable", 69};
    case Reason::kNotConnected: return {"not_connected", 102};
    case Reason::kNoSuchObject: return {"no_such_object", 105};
    case Reason::kTimeout: return {"timeout", 124};
    case Reason::kError: break;
  }
  return {"error", 1};
}

nlohmann::ordered_json Array(const std::vector<std::string> &lines) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const std::string &l : lines) list.push_back(l);
  return list;
}

void Labelled(const char *verb, const char *source, const std::vector<std::string> &lines) {
  for (const std::string &l : lines) std::fprintf(Err(), "kovahactl: %s: %s: %s\n", verb, source, TextValue(l).c_str());
}

}  // namespace

void RecordFailure(Reason reason, const std::string &message, const nlohmann::ordered_json &lastError) {
  if (gFailure.recorded) return;
  gFailure.recorded = true;
  gFailure.reason = reason;
  gFailure.message = message;
  gFailure.lastError = lastError;
}

void RecordUsageError(const std::string &message) {
  if (gFailure.recorded) return;
  gFailure.recorded = true;
  gFailure.usage = true;
  gFailure.message = message;
}

void NotePrinted() {
  gPrinted = true;
  if (std::fflush(stdout) != 0 && gWriteError == 0) gWriteError = errno;
}

int FinishRun(const char *verb, bool json, bool verbose, int exitCode) {
  // A long text (--help) meets a full disk inside printf, which leaves errno as it failed.
  if (std::ferror(stdout) != 0 && gWriteError == 0) gWriteError = errno;
  const std::vector<std::string> toolLines = StopCapturingToolOutput();
  const std::vector<std::string> logLines = LibraryLogLines();
  const char *name = verb != nullptr ? verb : "kovahactl";
  const bool failed = exitCode == kExitFailure;
  if (verbose || failed) Labelled(name, "cluster tool", toolLines);
  if (verbose) {
    Labelled(name, "library log", logLines);
  } else if (failed && !logLines.empty()) {
    std::fprintf(Err(),
                 "kovahactl: %s: the library logged %zu line%s to syslog (beginning \"[HA-\"); --verbose "
                 "shows them\n",
                 name, logLines.size(), logLines.size() == 1 ? "" : "s");
  }
  if (json && exitCode >= kExitFailure) {
    nlohmann::ordered_json error = {{"message", gFailure.message}};
    if (gFailure.usage) {
      error["reason"] = "usage";
    } else {
      const ReasonName reason = NameOf(gFailure.reason);
      error["reason"] = reason.word;
      error["crm_exit"] = reason.crmExit;
      if (!gFailure.lastError.is_null()) error["last_error"] = gFailure.lastError;
    }
    const nlohmann::ordered_json document = {
        {"error", error}, {"exit_code", exitCode}, {"tool_output", Array(toolLines)}, {"library_log", Array(logLines)}};
    std::printf("%s\n", document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else if (json && !gPrinted) {
    // A verb that only acts still answers with one document.
    std::printf("{}\n");
  }
  if (std::fflush(stdout) != 0 && gWriteError == 0) gWriteError = errno;
  if (std::ferror(stdout) != 0) {
    std::fprintf(Err(), "kovahactl: %s%scannot write the result to standard output: %s\n", verb != nullptr ? verb : "",
                 verb != nullptr ? ": " : "", gWriteError != 0 ? std::strerror(gWriteError) : "write error");
    return kExitFailure;
  }
  return exitCode;
}

}  // namespace kovahactl
