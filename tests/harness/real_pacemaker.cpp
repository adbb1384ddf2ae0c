// SPDX-License-Identifier: LGPL-2.1-or-later
#include "harness/real_pacemaker.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "harness/sandbox.h"

namespace kovaha::test {

// Runs the installed Pacemaker tools through RunCommand and judges them by exit status or output.
// UseFileCib writes an empty CIB and exports CIB_file, so the direct cibadmin calls of CibCreate
// and CibMatches, which inherit the environment, act on that file; it therefore has to come before
// them.
std::string MissingRealPacemaker() {
  std::string missing;
  for (const char *tool : {kRealCibadmin, kRealCrmResource, kRealCrmMon, kRealCrmNode, kRealCrm}) {
    if (access(tool, X_OK) != 0) missing += std::string(missing.empty() ? "" : " ") + tool;
  }
  return missing.empty() ? "" : "real Pacemaker tools missing (pacemaker-cli-utils, crmsh): " + missing;
}

std::string RealCrmLoggingAside() { return KOVAHA_TEST_FIXTURES_DIR "/crmsh/crm_logging_aside"; }

void CibCreate(const char *section, const std::string &xml) {
  const CommandResult r = RunCommand({kRealCibadmin, "--create", "-o", section, "-X", xml});
  ASSERT_EQ(0, r.exit_code) << xml;
}

bool ShellHasMultiState() {
  int major = 0;
  // "crm 4.6.0" gives major 4 and true, "crm 5.0.0" gives false; output that does not parse counts
  // as false.
  return sscanf(RunCommand({kRealCrm, "--version"}).output.c_str(), "crm %d.", &major) == 1 && major < 5;
}

bool CibMatches(const std::string &xpath) {
  return RunCommand({kRealCibadmin, "--query", "--xpath", xpath}).exit_code == 0;
}

FakeTool &SandboxTest::BindRealTool(const std::string &fixed, const std::string &real) {
  return InstallFakeTool(fixed).Reset().RunProgram(real, {"CIB_file=" + CibPath()});
}

void SandboxTest::UseFileCib() {
  const CommandResult empty = RunCommand({kRealCibadmin, "--empty"});
  if (empty.exit_code != 0 || empty.output.empty()) {
    ADD_FAILURE() << kRealCibadmin << " --empty failed (exit " << empty.exit_code << ")";
    return;
  }
  // WriteFile takes a path below the root, so the root is cut off here: "/tmp/x/cib.xml" becomes
  // "/cib.xml".
  WriteFile(CibPath().substr(Root().size()), empty.output);
  setenv("CIB_file", CibPath().c_str(), 1);
}

std::string SandboxTest::CibPath() const { return Root() + "/cib.xml"; }

}  // namespace kovaha::test
