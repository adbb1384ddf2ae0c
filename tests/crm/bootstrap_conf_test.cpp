// SPDX-License-Identifier: LGPL-2.1-or-later
// Erasing the configuration and loading the fixed one through the cluster shell's command
// file, against fake tools.
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/trust_helpers.h"
#include "crm/crm_internal.h"
#include "crm/placement_fixture.h"
#include "kovaha_crm.h"

namespace kovaha::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The whole command file, byte for byte: 23 lines, doubled blanks included.
const char kCommandFile[] = R"conf(configure
property stonith-enabled=false
property no-quorum-policy=ignore
rsc_defaults resource-stickiness=100
primitive DUMMY_START ocf:kovaris:Dummy
primitive DUMMY_END ocf:kovaris:Dummy
primitive SERV ocf:kovaris:ocf_wrapper_serv op start interval="0" timeout="4800s" op stop interval="0" timeout="600s" op monitor interval="30s" timeout="300s"  meta migration-threshold=1
primitive FS ocf:kovaris:ocf_wrapper_fs params initscript=/usr/kova/kovaha/etc.defaults/rc.volume type=FS op start interval="0" timeout="1200s" op stop interval="0" timeout="600s" op monitor interval="30s" timeout="300s"  meta migration-threshold=1
primitive IP ocf:kovaris:IPaddr2 op start interval="0" timeout="1200s" op stop interval="0" timeout="600s" op monitor interval="30s" timeout="300s"  meta migration-threshold=1
primitive CONF_SYNC_ ocf:kovaris:Confsync op monitor role="Master" interval="29s" timeout="300s" op monitor role="Slave" interval="31s" timeout="300s"  op start interval="0" timeout="300s" op stop interval="0" timeout="300s" op promote timeout="300s" op demote timeout="300s" meta migration-threshold=1
primitive INFO_SET_ ocf:kovaris:Infoset op monitor role="Master" interval="29s" timeout="300s" op monitor role="Slave" interval="31s" timeout="300s"  op start interval="0" timeout="30s" op stop interval="0" timeout="30s" op promote timeout="300s" op demote timeout="300s" meta migration-threshold=1
primitive DRBD_ ocf:kovaris:drbd params drbd_resource=drbd op monitor role="Master" interval="29s" timeout="300s" op monitor role="Slave" interval="31s" timeout="300s"  op start interval="0" timeout="300s" op stop interval="0" timeout="300s" op promote timeout="300s" op demote timeout="300s" meta migration-threshold=1
primitive CHECKPOINT_LAST_ ocf:kovaris:Checkpoint_last op monitor role="Master" interval="9s" timeout="300s" op monitor role="Slave" interval="11s" timeout="300s"  op start interval="0" timeout="30s" op stop interval="0" timeout="30s" op promote timeout="300s" op demote timeout="300s" meta migration-threshold=1
primitive PING_SERVER_ ocf:kovaris:ping params dampen="2s" multiplier="1" host_list="127.0.0.1" name="ping_server" timeout="2" op monitor interval="10s" timeout="300s" meta migration-threshold=1
ms CONF_SYNC CONF_SYNC_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true
ms CHECKPOINT_LAST CHECKPOINT_LAST_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true
ms INFO_SET INFO_SET_  meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true
ms DRBD DRBD_ meta master-max=1 master-node-max=1 clone-max=2 clone-node-max=1 notify=true
clone PING_SERVER PING_SERVER_ meta notify=true
colocation COLOCATION INFINITY: DUMMY_START DRBD:Master FS IP CONF_SYNC:Master SERV INFO_SET:Master CHECKPOINT_LAST:Master DUMMY_END
order ORDER mandatory: DUMMY_START DRBD:promote FS:start IP CONF_SYNC:promote SERV INFO_SET:promote CHECKPOINT_LAST:promote DUMMY_END
commit
exit
)conf";

// crm_resource --list-raw of the loaded configuration: 10 resources, the clone and
// multi-state instances listed one per node.
constexpr char kTenResources[] =
    "DUMMY_START\nDUMMY_END\nSERV\nFS\nIP\nCONF_SYNC_:0\nCONF_SYNC_:1\nCHECKPOINT_LAST_:0\nCHECKPOINT_LAST_:1\n"
    "INFO_SET_:0\nINFO_SET_:1\nDRBD_:0\nDRBD_:1\nPING_SERVER_:0\nPING_SERVER_:1\n";
// Holds nine names once the instance suffixes are dropped: five plain resources plus CONF_SYNC_,
// INFO_SET_, DRBD_ and PING_SERVER_. CHECKPOINT_LAST_ is absent, which leaves the count one short
// of the ten that init accepts.
constexpr char kNineResources[] =
    "DUMMY_START\nDUMMY_END\nSERV\nFS\nIP\nCONF_SYNC_:0\nINFO_SET_:0\nDRBD_:0\nPING_SERVER_:0\n";

// The same file for a shell without "ms": the four multi-state sets as promotable clones.
const char kPromotableCloneLines[] =
    R"conf(clone CONF_SYNC CONF_SYNC_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 clone-node-max=1 notify=true
clone CHECKPOINT_LAST CHECKPOINT_LAST_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 clone-node-max=1 notify=true
clone INFO_SET INFO_SET_  meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 clone-node-max=1 notify=true
clone DRBD DRBD_ meta promotable=true promoted-max=1 promoted-node-max=1 clone-max=2 clone-node-max=1 notify=true
)conf";

// Derives the second text from kCommandFile, so a change to any line outside the multi-state block
// reaches both expected files without a second edit.
std::string WithPromotableClones() {
  std::string file = kCommandFile;
  // The search includes the newline before "ms" so that only a line start matches; adding 1 then
  // steps past it. The range runs from the first "ms" line up to the PING_SERVER clone line, so
  // the four "ms" lines must stay adjacent and directly before that line.
  const std::size_t first = file.find("\nms ") + 1;
  const std::size_t end = file.find("\nclone PING_SERVER") + 1;
  return file.replace(first, end - first, kPromotableCloneLines);
}

// A cluster shell as crmsh 5 is: no "ms" command, so a file with one commits nothing and
// ends with exit status 1 ("ERROR: configure.ms: No such command"); its version line.
std::string ShellWithoutMultiState(const std::string &version) {
  // The version is pasted between single quotes in the script, so it must not contain one itself.
  // Calls that are neither --version nor -f, such as the erase, match no branch and reach the
  // final exit 0.
  return "case \"$1\" in\n"
         "  --version) echo '" +
         version +
         "' ;;\n"
         "  -f) if grep -q '^ms ' \"$2\"; then exit 1; fi ;;\n"
         "esac\nexit 0\n";
}

// The expected command lines name the tools by their system paths, as the runs are recorded, while
// the command file in Apply() is given by its sandbox path.
const Argv kErase = {"/usr/bin/crm", "configure", "erase"};
const Argv kEraseForced = {"/usr/bin/crm", "-F", "configure", "erase"};
const Argv kShellVersion = {"/usr/bin/crm", "--version"};
const Argv kListRaw = {"/usr/bin/crm_resource", "--list-raw"};

class BootstrapConfTest : public PlacementTest {
 protected:
  // A method and not a constant like the lines above, because the path of the command file has to
  // be resolved through the running test's sandbox.
  Argv Apply() const { return {"/usr/bin/crm", "-f", Path(kPathCrmConf)}; }
  // A crm_resource whose listing finds nothing and whose other runs succeed without output.
  void ListingFindsNothing() {
    // The listing leaves at the first exit with the "nothing found" status; a run with any other
    // first argument falls through to exit 0. A plain Reply could not tell the two kinds of run
    // apart.
    InstallFakeTool(kPathCrmResource)
        .RunShell("[ \"$1\" = --list-raw ] && exit " + std::to_string(kCrmResourceNothing) + "; exit 0");
  }
};

// The listing has 15 lines: five plain resources and two instances each of five sets. CONF_SYNC_:0
// and CONF_SYNC_:1 count as one resource, which gives 5 + 5 = 10.
TEST_F(BootstrapConfTest, TheResourceCountIsTheListedResourcesWhileHaIsEnabled) {
  InstallFakeTool(kPathCrmResource).Reply(kTenResources);
  EXPECT_EQ(10, CrmGetResourceCount());
  // Without this file the answer is -1 rather than 0, so a caller waiting for an empty cluster
  // cannot take "HA is not enabled" for "no resources left".
  Remove(kPathHaRunning);
  EXPECT_EQ(-1, CrmGetResourceCount());
  EXPECT_EQ((std::vector<Argv>{kListRaw}), Runs()) << "no listing while HA is not enabled";
}

// ---- reset ----

TEST_F(BootstrapConfTest, APlainResetErasesOnceAndReturnsAtTheFirstEmptyCount) {
  InstallFakeTool(kPathCrm);
  // The "nothing found" status has to be read as a count of 0 and not as a failed listing; only
  // then does the polling stop at its first look, before any sleep.
  InstallFakeTool(kPathCrmResource).Reply("", kCrmResourceNothing);
  EXPECT_EQ(0, HACrmConfReset(FALSE));
  EXPECT_EQ((std::vector<Argv>{kErase, kListRaw}), Runs());
  EXPECT_THAT(Sleeps(), IsEmpty());
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

TEST_F(BootstrapConfTest, AResetThatNeverEmptiesCountsThirtyTwoTimesAndLogsTheTimeout) {
  InstallFakeTool(kPathCrm);
  // The fake keeps giving its last reply, so each count sees one resource and the polling has to
  // run into its limit.
  InstallFakeTool(kPathCrmResource).Reply("DUMMY_START\n");
  // Running out of counts is logged but does not fail the reset: the result stays 0, and a caller
  // cannot tell from it whether the resources are gone.
  EXPECT_EQ(0, HACrmConfReset(FALSE));
  std::vector<Argv> expected = {kErase};
  // One erase followed by 32 listings: the erase is not repeated while the count is polled. With
  // one second slept per count, the wait comes to 32 seconds.
  expected.insert(expected.end(), 32, kListRaw);
  EXPECT_EQ(expected, Runs());
  EXPECT_EQ(std::vector<unsigned>(32, 1u), Sleeps()) << "a sleep after the 32nd count too";
  EXPECT_THAT(CrmMessages(), ElementsAre("CrmGetResourceCount timeout"));
  EXPECT_TRUE(Logged(LOG_ERR, "CrmGetResourceCount timeout"));
}

// The other node goes into standby first and this node last, in both rounds. Standby is kept in
// the CIB, which the erase empties, so it has to be set again afterwards.
TEST_F(BootstrapConfTest, AFullResetPutsBothNodesIntoStandbyBeforeAndAfterTheErase) {
  InstallFakeTool(kPathCrm);
  ListingFindsNothing();
  CibWithoutMatches();
  EXPECT_EQ(0, HACrmConfReset(TRUE));
  std::vector<Argv> expected;
  Append(&expected, Standby("nodeB"));
  Append(&expected, Standby("nodeA"));
  // A full reset adds cibadmin's own erase after the shell's, and the resources are counted only
  // after both.
  Append(&expected, {kErase, {"/usr/bin/cibadmin", "--erase", "--force"}, kListRaw});
  Append(&expected, Standby("nodeB"));
  Append(&expected, Standby("nodeA"));
  EXPECT_EQ(expected, Runs());
  EXPECT_THAT(Sleeps(), IsEmpty());
}

// Pacemaker 3 refuses the plain erase on a cluster without fencing devices: the forced one
// follows, once, in both resets.
TEST_F(BootstrapConfTest, ARefusedEraseIsFollowedByTheForcedErase) {
  for (const BOOL full : {FALSE, TRUE}) {
    SCOPED_TRACE(full == TRUE ? "full" : "plain");
    ClearToolCalls();
    ClearLogs();
    // The script refuses a call whose first argument is "configure". That hits the plain erase,
    // while the forced one has -F in first place and succeeds. Reset() drops what the previous
    // round had set up.
    InstallFakeTool(kPathCrm).Reset().RunShell("[ \"$1\" = configure ] && exit 1; exit 0");
    ListingFindsNothing();
    CibWithoutMatches();
    EXPECT_EQ(0, HACrmConfReset(full));
    std::vector<Argv> expected;
    if (full == TRUE) {
      Append(&expected, Standby("nodeB"));
      Append(&expected, Standby("nodeA"));
    }
    // The forced erase comes directly after the refused one, before cibadmin's erase and before
    // the first count, so the later steps are the same as after an accepted erase.
    Append(&expected, {kErase, kEraseForced});
    if (full == TRUE) {
      Append(&expected, {{"/usr/bin/cibadmin", "--erase", "--force"}, kListRaw});
      Append(&expected, Standby("nodeB"));
      Append(&expected, Standby("nodeA"));
    } else {
      Append(&expected, {kListRaw});
    }
    EXPECT_EQ(expected, Runs());
    // The 1 in the message is the exit status of the refused plain erase.
    EXPECT_TRUE(Logged(LOG_WARNING, "crm configure erase refused: 1, erasing forced"));
  }
}

TEST_F(BootstrapConfTest, AnAcceptedEraseIsNotForced) {
  InstallFakeTool(kPathCrm);
  ListingFindsNothing();
  EXPECT_EQ(0, HACrmConfReset(FALSE));
  // Limited to the shell's runs, the list must hold the plain erase alone; a forced erase or a
  // standby command sent through the shell would show up as an extra entry.
  EXPECT_EQ((std::vector<Argv>{kErase}), Runs({kPathCrm}));
  EXPECT_FALSE(LoggedLike(LOG_WARNING, HasSubstr("erase refused")));
}

TEST_F(BootstrapConfTest, AFullResetWithoutARemoteNamePutsOnlyThisNodeIntoStandby) {
  // An empty host1 leaves the other node without a name. Its standby commands must then be missing
  // both before and after the erase, rather than being run with an empty node name.
  WriteHaConf({{"host0", "nodeA"}, {"host1", ""}});
  InstallFakeTool(kPathCrm);
  ListingFindsNothing();
  CibWithoutMatches();
  EXPECT_EQ(0, HACrmConfReset(TRUE));
  std::vector<Argv> expected = Standby("nodeA");
  Append(&expected, {kErase, {"/usr/bin/cibadmin", "--erase", "--force"}, kListRaw});
  Append(&expected, Standby("nodeA"));
  EXPECT_EQ(expected, Runs());
}

// ---- init ----

TEST_F(BootstrapConfTest, InitAppliesTheExactCommandFileAndSucceedsOnTenResources) {
  InstallFakeTool(kPathCrm).CaptureArgFile(2);
  // The replies are used in call order: the first answers the reset's count and ends its polling,
  // the second answers the count made after the file was applied.
  InstallFakeTool(kPathCrmResource).Reply("", kCrmResourceNothing).Reply(kTenResources);
  EXPECT_EQ(0, HACrmConfInit(FALSE));
  EXPECT_EQ((std::vector<Argv>{kErase, kListRaw, Apply(), kListRaw}), Runs());
  const std::vector<ToolCall> crm = ToolCalls(kPathCrm);
  // Run 0 is the erase and run 1 the application. The size is asserted first because crm[1] is
  // indexed below.
  ASSERT_EQ(2u, crm.size());
  ASSERT_EQ(1u, crm[1].files.count(Path(kPathCrmConf)));
  EXPECT_EQ(kCommandFile, crm[1].files.at(Path(kPathCrmConf)));
  // The 10 seconds are slept once per call of init, the 5 seconds once per application of the
  // file; three applications therefore give 10, 5, 5, 5.
  EXPECT_THAT(Sleeps(), ElementsAre(10u, 5u));
  EXPECT_FALSE(Exists(kPathCrmConf));
  EXPECT_THAT(CrmMessages(), IsEmpty());
}

TEST_F(BootstrapConfTest, ANonZeroShellResultIsOnlyLoggedWhenTheTenResourcesAreThere) {
  // The first reply accepts the erase, the second makes the application of the file end with
  // status 1.
  InstallFakeTool(kPathCrm).Reply("", 0).Reply("", 1);
  InstallFakeTool(kPathCrmResource).Reply("", kCrmResourceNothing).Reply(kTenResources);
  // Success is decided by the count of ten resources and not by the shell's exit status. As the
  // count is right, there is no retry, and the shell is not asked for its version either.
  EXPECT_EQ(0, HACrmConfInit(FALSE));
  EXPECT_EQ((std::vector<Argv>{kErase, Apply()}), Runs({kPathCrm})) << "applied once";
  EXPECT_THAT(CrmMessages(), ElementsAre("Failed to init default conf: 1."));
  EXPECT_TRUE(Logged(LOG_ERR, "Failed to init default conf: 1."));
  EXPECT_FALSE(Exists(kPathCrmConf));
}

TEST_F(BootstrapConfTest, InitWithNineResourcesAppliesThreeTimesAndFails) {
  InstallFakeTool(kPathCrm).CaptureArgFile(2);
  // Nine stays the answer for each count after the reset's, so none of the three applications can
  // reach ten.
  InstallFakeTool(kPathCrmResource).Reply("", kCrmResourceNothing).Reply(kNineResources);
  EXPECT_EQ(-1, HACrmConfInit(FALSE));
  // The erase and the wait for an empty cluster happen once; a retry repeats only the application
  // and the count that follows it.
  EXPECT_EQ((std::vector<Argv>{kErase, kListRaw, Apply(), kListRaw, Apply(), kListRaw, Apply(), kListRaw}), Runs());
  for (const ToolCall &call : ToolCalls(kPathCrm)) {
    // The erase also has three arguments, so the size alone does not single out the applications.
    // It keeps argv[1] in range, and "-f" makes the choice.
    if (call.argv.size() == 3 && call.argv[1] == "-f") {
      EXPECT_EQ(kCommandFile, call.files.at(Path(kPathCrmConf)));
    }
  }
  EXPECT_THAT(Sleeps(), ElementsAre(10u, 5u, 5u, 5u));
  // Three applications mean two retries, hence two retry lines and then the final failure.
  EXPECT_THAT(CrmMessages(), ElementsAre("Retry to init default conf", "Retry to init default conf",
                                         "Failed to init default conf after retry"));
  EXPECT_FALSE(Exists(kPathCrmConf));
}

// A shell without "ms" refuses the file and loads nothing: asked its version once, it gets
// the multi-state sets as promotable clones from the second application on.
TEST_F(BootstrapConfTest, AShellWithoutMultiStateGetsPromotableClonesAtTheRetry) {
  InstallFakeTool(kPathCrm).CaptureArgFile(2).RunShell(ShellWithoutMultiState("crm 5.0.0"));
  // The empty listing is given twice: for the reset's count and for the count after the refused
  // file. The third listing, after the rewritten file, finds the ten resources.
  InstallFakeTool(kPathCrmResource).Reply("", kCrmResourceNothing, 2).Reply(kTenResources);
  EXPECT_EQ(0, HACrmConfInit(FALSE));
  // The version is asked only after an application has failed and its count was wrong, so a shell
  // that takes the file is never asked for it.
  EXPECT_EQ((std::vector<Argv>{kErase, kListRaw, Apply(), kListRaw, kShellVersion, Apply(), kListRaw}), Runs());
  const std::vector<ToolCall> crm = ToolCalls(kPathCrm);
  // The shell's four runs are the erase (0), the first application (1), the version (2) and the
  // second application (3); the indices below depend on this order.
  ASSERT_EQ(4u, crm.size());
  EXPECT_EQ(kCommandFile, crm[1].files.at(Path(kPathCrmConf))) << "the pair's own text first";
  EXPECT_EQ(WithPromotableClones(), crm[3].files.at(Path(kPathCrmConf)));
  EXPECT_THAT(Sleeps(), ElementsAre(10u, 5u, 5u));
  EXPECT_TRUE(Logged(LOG_WARNING, "crm 5 has no ms command: multi-state sets as promotable clones"));
  EXPECT_THAT(CrmMessages(), ElementsAre("Failed to init default conf: 1.",
                                         "crm 5 has no ms command: multi-state sets as promotable clones",
                                         "Retry to init default conf"));
  EXPECT_FALSE(Exists(kPathCrmConf));
}

// A refusal by a shell that has "ms", or one whose version cannot be read, keeps the pair's
// own text at every retry; the version is asked once in the call.
TEST_F(BootstrapConfTest, ARefusalByAShellWithMultiStateKeepsTheFile) {
  // The first text gives a major version below 5, the second gives no number to read. Both must
  // lead to the same result: no switch to promotable clones.
  for (const std::string version : {"crm 4.4.0", "crmsh, a version unknown"}) {
    SCOPED_TRACE(version);
    ClearToolCalls();
    ClearLogs();
    InstallFakeTool(kPathCrm).Reset().CaptureArgFile(2).RunShell("[ \"$1\" = --version ] && echo '" + version +
                                                                 "'; [ \"$1\" = -f ] && exit 1; exit 0");
    // Reset() starts the replies over, so that the second round's reset again meets the empty
    // listing first and does not poll until its timeout.
    InstallFakeTool(kPathCrmResource).Reset().Reply("", kCrmResourceNothing).Reply(kNineResources);
    EXPECT_EQ(-1, HACrmConfInit(FALSE));
    // All three applications are refused, yet the version run stands only between the first and
    // the second: its answer serves the rest of the call.
    EXPECT_EQ((std::vector<Argv>{kErase, Apply(), kShellVersion, Apply(), Apply()}), Runs({kPathCrm}));
    for (const ToolCall &call : ToolCalls(kPathCrm)) {
      if (call.argv[1] == "-f") {
        EXPECT_EQ(kCommandFile, call.files.at(Path(kPathCrmConf)));
      }
    }
    EXPECT_FALSE(LoggedLike(LOG_WARNING, HasSubstr("no ms command")));
  }
}

TEST_F(BootstrapConfTest, InitWhileHaIsNotEnabledFailsAfterTheResetsTimeout) {
  Remove(kPathHaRunning);
  InstallFakeTool(kPathCrm);
  // The tool would list all ten resources, but it must not be asked: each count is -1, which is
  // neither the 0 the reset waits for nor the 10 init needs. Init still goes on after the reset's
  // timeout and makes its three attempts.
  InstallFakeTool(kPathCrmResource).Reply(kTenResources);
  EXPECT_EQ(-1, HACrmConfInit(FALSE));
  EXPECT_THAT(Runs({kPathCrmResource}), IsEmpty());
  EXPECT_THAT(CrmMessages(), ElementsAre("CrmGetResourceCount timeout", "Retry to init default conf",
                                         "Retry to init default conf", "Failed to init default conf after retry"));
}

// /tmp is writable by every user: what another user left at the command file's name, a
// file they could rewrite between the write and the shell's read, a link or a folder with
// files in it, is moved aside, and the shell reads a file made afresh, this user's alone.
TEST_F(BootstrapConfTest, WhatAnotherUserLeftAtTheCommandFileIsReplacedByAFileOfOurOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a file of another user needs root";
  const struct passwd *nobody = getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  const std::string file = Path(kPathCrmConf);
  enum Planted { kFile, kLink, kFolder };
  for (const Planted planted : {kFile, kLink, kFolder}) {
    SCOPED_TRACE(planted == kLink ? "a link" : planted == kFolder ? "a filled folder" : "a file open to all");
    // The target of the planted link. A write that followed the link would change this text, which
    // is checked after the call.
    WriteFile("/etc/target", "keep\n");
    // Clears what the previous round had moved aside, so that the count of exactly one below
    // belongs to this round.
    for (const std::string &name : ListDir("/tmp"))
      if (name.rfind("crm_conf.xml.not-ours.", 0) == 0) Remove("/tmp/" + name);
    if (planted == kLink) {
      Symlink(kPathCrmConf, Path("/etc/target"));
    } else if (planted == kFolder) {
      MakeDir(kPathCrmConf);
      WriteFile(std::string(kPathCrmConf) + "/inside", "keep\n");
    } else {
      WriteFile(kPathCrmConf, "commands of another user\n");
      // The mode is set explicitly because the umask may have narrowed it when the file was
      // created.
      ASSERT_EQ(0, chmod(file.c_str(), 0666));
    }
    // lchown changes the link itself; chown would follow it and hand over /etc/target instead.
    ASSERT_EQ(0, lchown(file.c_str(), nobody->pw_uid, nobody->pw_gid));
    ClearToolCalls();
    // What the shell is handed: owner, mode and kind of the file as it reads it.
    InstallFakeTool(kPathCrm).Reset().CaptureArgFile(2).RunShell("[ \"$1\" = -f ] && stat -c '%u %a %F' \"$2\" >" +
                                                                 Path("/tmp/seen") + "; exit 0");
    InstallFakeTool(kPathCrmResource).Reset().Reply("", kCrmResourceNothing).Reply(kTenResources);
    EXPECT_EQ(0, HACrmConfInit(FALSE));
    // Owner 0, mode 600 and a regular file. As stat does not follow links here, a link would be
    // reported as one, and an empty file would read "regular empty file".
    EXPECT_EQ("0 600 regular file\n", ReadFile("/tmp/seen"));
    const std::vector<ToolCall> crm = ToolCalls(kPathCrm);
    ASSERT_EQ(2u, crm.size());
    ASSERT_EQ(1u, crm[1].files.count(file));
    EXPECT_EQ(kCommandFile, crm[1].files.at(file));
    EXPECT_EQ("keep\n", ReadFile("/etc/target"));
    EXPECT_FALSE(Exists(kPathCrmConf));
    std::vector<std::string> aside;
    for (const std::string &name : ListDir("/tmp"))
      if (name.rfind("crm_conf.xml.not-ours.", 0) == 0) aside.push_back("/tmp/" + name);
    ASSERT_EQ(1u, aside.size()) << "what was there is kept beside it";
    EXPECT_TRUE(Logged(LOG_WARNING, file + " is not ours: moved aside to " + Path(aside[0])));
    if (planted == kFolder) {
      // The folder is moved as a whole: its contents are neither deleted nor changed.
      EXPECT_EQ("keep\n", ReadFile(aside[0] + "/inside"));
    }
  }
}

// A command file that cannot be made whole (another user filled /tmp: an empty file still
// fits, its lines do not) fails the call before anything in the cluster changes: no erase,
// no standby, no shell, the open failure's lines with the write's error, no file left.
TEST_F(BootstrapConfTest, ACommandFileThatCannotBeWrittenWholeLeavesTheClusterAlone) {
  InstallFakeTool(kPathCrm);
  InstallFakeTool(kPathCibadmin);
  InstallFakeTool(kPathCrmResource).Reply(kTenResources);
  // The body reports by number instead of by EXPECT: each failed check has its own code, 90 means
  // that the space could not be filled, and 0 means that all checks held in both modes.
  const int result = OnSmallTmpfs(Path("/tmp"), 64, [this] {
    if (!FillAsNobody(Path("/tmp"))) return 90;
    // Both modes are tried because a full reset starts with standby commands, which must not run
    // either when the file cannot be prepared.
    for (BOOL full : {FALSE, TRUE}) {
      ClearLogs();
      if (HACrmConfInit(full) != -1) return 1;
      // Called without a path, this covers all three fake tools installed above.
      if (!ToolCalls().empty()) return 2;
      if (!Sleeps().empty()) return 3;
      if (!Logged(LOG_ERR, "Failed to fopen " + Path(kPathCrmConf) + ": " + strerror(ENOSPC))) return 4;
      if (!Logged(LOG_ERR, "Failed to prepare default conf")) return 5;
      if (Exists(kPathCrmConf)) return 6;
    }
    return 0;
  });
  if (result == kCannot) GTEST_SKIP() << "a mount namespace of our own needs root";
  EXPECT_EQ(0, result);
}

}  // namespace
}  // namespace kovaha::test
