// SPDX-License-Identifier: LGPL-2.1-or-later
// kovahactl's command line as an operator or a script meets it: one exit-code rule for
// every verb, getopt forms, JSON on every verb that prints, the key=value text form, the
// failure report, node words, and a change judged by what the cluster shows afterwards.
#include <errno.h>
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/trust_helpers.h"
#include "facts/crm_constraint_kinds.h"
#include "kovahactl/kovahactl_run.h"

namespace kovaha::test {
namespace {

using testing::HasSubstr;
using testing::Not;

class KovahactlCliTest : public KovahactlTest {
 protected:
  // nodeA of a running pair whose monitor shows both nodes online and whose resource tool
  // places the chain on nodeA.
  void BeNodeAOfAQuietPair() {
    BeNodeAOfRunningPair({{"host0", "nodeA"},
                          {"host1", "nodeB"},
                          {"ha_if0", "eth0"},
                          {"ha_ip0", "192.168.10.10"},
                          {"ha_netmask0", "255.255.255.0"},
                          {"ha_if_enabled0", "true"},
                          {"ha_if_main", "eth0"},
                          {"drbd_if", "eth1"},
                          {"ha_hostname", "pair"},
                          {"ha_mac_0", "02:00:00:00:0a:01"}});
    InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
    InstallFakeTool("/usr/bin/crm_resource")
        .RunShell(
            "case $1 in --list-raw) printf 'DUMMY_START\\nDUMMY_END\\nIP\\n' ;; "
            "*) echo \"resource $2 is running on: nodeA\" ;; esac",
            1000);
    InstallFakeTool("/usr/bin/cibadmin").Reply("", 105, 1000);
    WriteFile("/tmp/first-line.txt", "one\ntwo\n");
    WriteFile("/tmp/.ha.status", "BINDING=\"3\"\n");
  }
};

// Every line of a text result is key=value with a key of no blanks.
void ExpectKeyValueLines(const std::string &out) {
  static const std::regex kLine("[A-Za-z0-9_.-]+=.*");
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
}

TEST_F(KovahactlCliTest, RefusesADuplicateVerbNameAtStart) {
  const std::string bin = std::string(getenv("KOVAHA_TEST_BIN_DIR")) + "/tests/kovahactl/kovahactl_with_duplicate_verb";
  for (const char *verb : {"--help", "status"}) {
    CommandResult result = RunCommand({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>&1", bin, verb});
    EXPECT_EQ(2, result.exit_code);
    EXPECT_EQ("kovahactl: the verb table names two verbs status\n", result.output);
  }
  // The tool as built has none.
  EXPECT_EQ(0, Kovahactl({"--help"}).exit_code);
}

TEST_F(KovahactlCliTest, EveryPrintingVerbGivesJsonWithTheKeysOfItsTextForm) {
  BeNodeAOfAQuietPair();
  const std::vector<std::vector<std::string>> commands = {{"conf", "get", "host1"},
                                                          {"conf", "get", "ha_if", "0"},
                                                          {"is-running"},
                                                          {"hostname"},
                                                          {"direction"},
                                                          {"state"},
                                                          {"binding", "get"},
                                                          {"is-binding"},
                                                          {"status"},
                                                          {"resource", "locate", "DUMMY_END", "local"},
                                                          {"resource", "configured", "IP"},
                                                          {"ip", "is-unmanaged"},
                                                          {"constraint", "has", "remote", "sb"},
                                                          {"constraint", "any", "host1"},
                                                          {"conf-dump"},
                                                          {"if", "get", "eth0"},
                                                          {"heartbeat-if"},
                                                          {"main-if"},
                                                          {"ha-hostname", "get"},
                                                          {"original-hostname", "--remote"},
                                                          {"mac", "0"},
                                                          {"netinfo"},
                                                          {"ip-conflict", "192.168.10.10"},
                                                          {"lock", "space"},
                                                          {"iface", "ovs_bond1"},
                                                          {"exe", std::to_string(getpid())},
                                                          {"run-by-schedtask"},
                                                          {"first-line", "--force", Path("/tmp/first-line.txt")},
                                                          {"fake-drbd", "get"},
                                                          {"bridge", "env"}};
  for (const auto &command : commands) {
    SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
    KovahactlRun text = Kovahactl(command);
    std::vector<std::string> json_command = command;
    json_command.push_back("--json");
    if (command[0] == "first-line") WriteFile("/tmp/first-line.txt", "one\ntwo\n");
    KovahactlRun json = Kovahactl(json_command);
    EXPECT_LE(text.exit_code, 1) << text.err;
    EXPECT_EQ(text.exit_code, json.exit_code);
    EXPECT_FALSE(text.out.empty());
    ExpectKeyValueLines(text.out);
    // One document a line (lock prints one when it holds the lock and one when it lets go).
    std::istringstream documents(json.out);
    std::string document, keys;
    while (std::getline(documents, document)) {
      const auto parsed = nlohmann::ordered_json::parse(document, nullptr, false);
      ASSERT_FALSE(parsed.is_discarded()) << document;
      ASSERT_TRUE(parsed.is_object()) << document;
      for (const auto &member : parsed.items()) keys += member.key() + " ";
    }
    // The text form's keys begin with the document's top-level keys, in the same order.
    std::string text_keys;
    std::istringstream lines(text.out);
    std::string line, last;
    while (std::getline(lines, line)) {
      const std::string top = line.substr(0, line.find_first_of(".="));
      if (top != last) text_keys += top + " ";
      last = top;
    }
    EXPECT_EQ(keys, text_keys);
  }
}

// status asks each question once: host0 and host1 are this node and the other one, so their
// status is local's and remote's (the pair's status asks about both hosts, the role about
// this node).
TEST_F(KovahactlCliTest, StatusRunsTheMonitorOncePerQuestion) {
  BeNodeAOfAQuietPair();
  ClearToolCalls();
  KovahactlRun run = Kovahactl({"status"});
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_THAT(run.out, HasSubstr("host1.name=nodeB\nhost1.status=online\n"));
  EXPECT_EQ(5u, ToolCalls("/usr/bin/crm_mon").size());
}

// docs/kovahactl-json.md lists the top-level keys of every verb that prints; the verb table
// says what each prints ("Prints:" of its help). Each verb that prints has a row, and each
// key a row names literally is one its verb names.
TEST_F(KovahactlCliTest, TheJsonDocumentsKeyTableAgreesWithTheVerbTable) {
  std::ifstream doc(KOVAHACTL_JSON_DOC);
  std::string line;
  while (std::getline(doc, line) && line != "Top-level keys by verb:") {
  }
  std::map<std::string, std::string> keysOfVerb;  // verb -> the keys cell of its rows
  static const std::regex kRow(R"(^\| (.*) \| (.*) \|$)"), kQuoted("`([^`]+)`");
  while (std::getline(doc, line)) {
    std::smatch row;
    if (!std::regex_match(line, row, kRow) || row[1] == "Verb" || row[1].str().rfind("---", 0) == 0) continue;
    const std::string verbs = row[1], keys = row[2];
    for (auto it = std::sregex_iterator(verbs.begin(), verbs.end(), kQuoted); it != std::sregex_iterator(); ++it) {
      const std::string words = (*it)[1];
      keysOfVerb[words.substr(0, words.find(' '))] += keys;
    }
  }
  ASSERT_FALSE(keysOfVerb.empty());
  // The verbs, as the completion lists them after its fixed words.
  const std::string completion = Kovahactl({"--generate-bash-completion"}).out;
  std::smatch first;
  ASSERT_TRUE(std::regex_search(completion, first, std::regex("words=\"help --help --version ([^\"]*)\"")));
  std::istringstream names(first[1].str());
  std::string verb;
  int printing = 0;
  while (names >> verb) {
    SCOPED_TRACE(verb);
    const std::string help = Kovahactl({"help", verb}).out;
    const size_t prints = help.find("\n\nPrints: ");
    if (prints == std::string::npos) {
      EXPECT_EQ(0u, keysOfVerb.count(verb));
      continue;
    }
    ++printing;
    const std::string said = help.substr(prints, help.find("\n\n", prints + 2) - prints);
    ASSERT_EQ(1u, keysOfVerb.count(verb)) << "docs/kovahactl-json.md has no row for " << verb;
    const std::string &keys = keysOfVerb[verb];
    if (keys[0] != '`') continue;  // described, not listed (conf get, conf-dump)
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), kQuoted); it != std::sregex_iterator(); ++it)
      EXPECT_THAT(said, HasSubstr((*it)[1].str()));
  }
  EXPECT_EQ(static_cast<int>(keysOfVerb.size()), printing);
}

// The completion offers what goes at the word's place: node words where a NODE goes, the
// kinds after the node, file names for a path, the verb's options after a dash.
TEST_F(KovahactlCliTest, CompletionFollowsThePlaceOfTheWord) {
  WriteFile("/completion.bash", Kovahactl({"--generate-bash-completion"}).out);
  WriteFile("/tmp/lines.txt", "x\n");
  const struct {
    std::string line;  // the words before the one completed, and its beginning
    std::string offered;
  } cases[] = {
      {"standby ''", "local remote host0 host1"},
      {"standby local ''", ""},
      {"constraint ''", "add remove has any"},
      {"constraint add ''", "local remote host0 host1"},
      {"constraint add local ''", "sync_done space_sync serv_fail memsize ping_server sb ver_mismatch"},
      {"--json constraint any r", "remote"},
      {"lock --retries 3 ''",
       "space infoset upgrade log_send space_check_task load_overview load_space "
       "crm_operation disk_info hb_operation"},
      {"conf get local_h", "local_host"},
      {"first-line " + Path("/tmp/li"), Path("/tmp/lines.txt")},
      {"status --f", "--full"},
      {"sta", "standby state status"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string script = ". \"" + Path("/completion.bash") + "\"; COMP_WORDS=(kovahactl " + c.line +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kovahactl; echo \"${COMPREPLY[*]}\"";
    EXPECT_EQ(c.offered + "\n", RunCommand({"/bin/bash", "-c", script}).output);
  }
}

TEST_F(KovahactlCliTest, OneExitCodeRuleForEveryVerb) {
  BeNodeAOfAQuietPair();
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char *err;  // a part of standard error
  } cases[] = {
      {{"is-running"}, 0, ""},
      {{"ip-conflict", "10.0.0.1"}, 1, ""},                   // a no
      {{"resource", "locate", "DUMMY_END", "nodeB"}, 1, ""},  // a no, the node by host name
      {{"mac", "7"}, 2, "kovahactl: mac: no MAC address for interface number 7\n"},
      {{"sync", "check"}, 2, "the sync daemon is not running"},
      {{"no-such-verb"}, 64, "no such verb: no-such-verb"},
      {{"help", "no-such-verb"}, 64, "no such verb: no-such-verb"},
      {{"hostname", "extra"}, 64, "usage: kovahactl hostname\n"},
      {{"status", "--bogus"}, 64, "kovahactl: status: unknown option --bogus\nusage: kovahactl status [--full]\n"},
      {{"sn", "-x"}, 64, "unknown option -x\nusage: kovahactl sn [--custom]\n"},
      {{"lock", "space", "--hold"}, 64, "option --hold needs a value"},
      {{"lock", "space", "--retries=many"}, 64, "--retries takes a number"},
      {{"conf", "get", "no_such_type"}, 64, "unknown configuration type no_such_type"},
      {{"standby", "nodeC"}, 64, "no node nodeC: NODE is local (this node), remote (the other node), host0, host1"},
      {{"conf-dump", "--json=yes"}, 64, "option --json takes no value"},
      // Numbers and addresses out of range are usage errors, not values tried.
      {{"conf", "get", "99999"}, 64, "unknown configuration type 99999"},
      {{"conf", "get", "44"}, 64, "unknown configuration type 44"},
      {{"conf", "get", "host0", "99"}, 64, "host0 takes no index"},
      {{"binding", "set", "99999999999"}, 64, "STEP must be a number from -2147483648 to 2147483647"},
      {{"binding", "set", "-5"}, 64, "unknown option -5 (a negative number is an operand: put \"--\" before it)"},
      {{"mac", "4294967296"}, 64, "N must be a number from 0 to 2147483647"},
      {{"lock", "space", "--retries=4294967296"}, 64, "--retries takes a number"},
      {{"ip-conflict", "notanip"}, 64, "notanip is not an IPv4 address"},
      {{"if", "set", "eth0", "192.168.1.300", "255.255.255.0", "1"}, 64, "192.168.1.300 is not an IPv4 address"},
      {{"if", "set", "eth0", "192.168.1.3", "255.255.255.0", "2"}, 64, "ENABLED must be 1 or 0, not 2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    KovahactlRun run = Kovahactl(c.args);
    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.err));
    if (c.exit_code >= 2) {
      EXPECT_EQ("", run.out);
    }
  }
}

// --json makes every way out of a run exactly one JSON document on standard output.
TEST_F(KovahactlCliTest, JsonIsAlwaysOneDocument) {
  EnableHa();
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char *key;  // a key of the document's top level
  } cases[] = {
      {{"lock", "space", "--retries=0", "--json"}, 0, "released"},
      {{"--json", "no-such-verb"}, 64, "error"},
      {{"--json", "--bogus"}, 64, "error"},
      {{"status", "--bogus", "--json"}, 64, "error"},
      {{"--version", "--json"}, 0, "soname"},
      {{"--json", "--version"}, 0, "soname"},
      {{"help", "--json"}, 0, "help"},
      {{"--json", "--help"}, 0, "help"},
      {{"help", "status", "--json"}, 0, "help"},
      {{"status", "--help", "--json"}, 0, "help"},
      {{"help", "no-such-verb", "--json"}, 64, "error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const KovahactlRun run = Kovahactl(c.args);
    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    ASSERT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << run.out;
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.out;
    EXPECT_TRUE(document.contains(c.key)) << run.out;
  }
}

// The testing build refuses a sandbox root it cannot use before anything runs, naming the
// variable and the folder, with or without --json.
TEST_F(KovahactlCliTest, ASandboxRootThatCannotBeUsedIsAUsageError) {
  const std::string bin = std::string(std::getenv("KOVAHA_TEST_BIN_DIR")) + "/tools/kovahactl/kovahactl-testing";
  const std::string file = Path("/a-file");
  WriteFile("/a-file", "");
  const struct {
    std::vector<std::string> env;  // for env(1): -u NAME or NAME=VALUE
    const char *err;
  } cases[] = {
      {{"-u", "KOVAHA_SANDBOX_ROOT"}, "kovahactl: KOVAHA_SANDBOX_ROOT is not set"},
      {{"KOVAHA_SANDBOX_ROOT="}, "kovahactl: KOVAHA_SANDBOX_ROOT is not set"},
      {{"KOVAHA_SANDBOX_ROOT=sandbox"}, "kovahactl: KOVAHA_SANDBOX_ROOT=sandbox is not an absolute path"},
      {{"KOVAHA_SANDBOX_ROOT=/nonexistent"}, "kovahactl: KOVAHA_SANDBOX_ROOT=/nonexistent: No such file or directory"},
      {{"KOVAHA_SANDBOX_ROOT=" + file}, "is not a folder"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.env.back());
    for (const bool json : {false, true}) {
      std::vector<std::string> argv = {"/bin/sh", "-c", "exec env \"$@\" 2>&1", "env"};
      argv.insert(argv.end(), c.env.begin(), c.env.end());
      argv.push_back(bin);
      argv.push_back("is-running");
      if (json) argv.push_back("--json");
      const CommandResult run = RunCommand(argv);
      EXPECT_EQ(64, run.exit_code) << run.output;
      EXPECT_THAT(run.output, HasSubstr(c.err));
      if (json) {
        EXPECT_THAT(run.output, HasSubstr("\"reason\":\"usage\""));
      }
    }
  }
  // Help needs no sandbox.
  EXPECT_EQ(0, RunCommand({"/usr/bin/env", "-u", "KOVAHA_SANDBOX_ROOT", bin, "--help"}).exit_code);
}

// What the tools printed into the capture is shown also when the run dies on the way.
TEST_F(KovahactlCliTest, ACaptureIsShownWhenTheRunAborts) {
  BeNodeAOfRunningPair();
  InstallFakeTool("/usr/bin/crm_resource").Reply("");
  InstallFakeTool("/usr/bin/crm_mon").RunShell("echo monitor line before the end >&2; kill -ABRT $PPID; sleep 1");
  const KovahactlRun run = Kovahactl({"status"});
  EXPECT_EQ(-1, run.exit_code) << "died by the signal";
  EXPECT_THAT(run.err, HasSubstr("monitor line before the end"));
}

TEST_F(KovahactlCliTest, OptionsTakeEveryGetoptForm) {
  EnableHa();
  for (const std::vector<std::string> &args : {std::vector<std::string>{"lock", "--retries=0", "space"},
                                               {"lock", "--retries", "0", "space"},
                                               {"lock", "-r", "0", "space"},
                                               {"lock", "-r0", "space"},
                                               {"lock", "space", "--hold=0"},
                                               {"lock", "--", "space"}}) {
    SCOPED_TRACE(args[1]);
    KovahactlRun run = Kovahactl(args);
    EXPECT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ("held=/tmp/ha/.ha.space.lock\nreleased=/tmp/ha/.ha.space.lock\n", run.out);
  }
  // An operand that looks like an option comes after "--".
  EXPECT_THAT(Kovahactl({"iface", "-1"}).err, HasSubstr("unknown option -1"));
  EXPECT_THAT(Kovahactl({"iface", "--", "-1"}).err, HasSubstr("no interface number in -1"));
  // Options before the verb are the verb's options too.
  KovahactlRun before = Kovahactl({"--json", "lock", "--retries=0", "space"});
  EXPECT_EQ(0, before.exit_code) << before.err;
  EXPECT_EQ("{\"held\":\"/tmp/ha/.ha.space.lock\",\"released\":\"/tmp/ha/.ha.space.lock\"}\n", before.out);
  EXPECT_EQ(64, Kovahactl({"--bogus", "hostname"}).exit_code);
  EXPECT_THAT(Kovahactl({"--bogus"}).err, HasSubstr("unknown option --bogus"));
  EXPECT_THAT(Kovahactl({"help", "help"}).out, HasSubstr("usage: kovahactl help [VERB]"));
  const KovahactlRun bare = Kovahactl({});
  EXPECT_EQ(64, bare.exit_code);
  EXPECT_LE(std::count(bare.err.begin(), bare.err.end(), '\n'), 3) << "a short usage, not the whole help";
  EXPECT_THAT(Kovahactl({"--json", "no-such-verb"}).err, HasSubstr("no such verb: no-such-verb"));
  KovahactlRun version = Kovahactl({"--version"});
  EXPECT_EQ(0, version.exit_code);
  EXPECT_EQ("version=6.0.0\nsoname=libkovahacore-testing.so.6\n", version.out);
}

TEST_F(KovahactlCliTest, JsonReplacesBytesThatAreNotUtf8AndTextEscapesControlCharacters) {
  EnableHa();
  WriteHaConf({{"host0", "nodeA"},
               {"ha_hostname",
                "pa\xff"
                "ir\x01"}});
  KovahactlRun json = Kovahactl({"conf-dump", "--json"});
  ASSERT_EQ(0, json.exit_code) << json.err;
  const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << json.out;
  EXPECT_EQ("pa\xef\xbf\xbdir\x01", parsed["ha_hostname"].get<std::string>());
  KovahactlRun text = Kovahactl({"conf", "get", "ha_hostname"});
  EXPECT_EQ("ha_hostname=pa\xffir\\x01\n", text.out);
}

// The pointer to syslog comes only when the library logged something, and --verbose shows
// those lines.
TEST_F(KovahactlCliTest, FailureNamesTheLastErrorRecordAndTheSyslogLinesTheLibraryWrote) {
  KovahactlRun run = Kovahactl({"iface", "wlan0"});
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: iface: no interface number in wlan0 (kind none)\n"
                                 "kovahactl: iface: last error ERR_NOT_SUPPORTED (0xD900) at "));
  EXPECT_THAT(run.err, Not(HasSubstr("syslog")));

  EnableHa();
  WriteHaConf({{"host0", "nodeA"}});
  KovahactlRun logged = Kovahactl({"conf", "get", "ha_if", "12"});
  EXPECT_EQ(2, logged.exit_code);
  EXPECT_THAT(logged.err, testing::MatchesRegex("(.|\n)*the library logged [0-9]+ lines? to syslog \\(beginning "
                                                "\"\\[HA-\"\\); --verbose shows them\n"));
  KovahactlRun verbose = Kovahactl({"conf", "get", "ha_if", "12", "--verbose"});
  EXPECT_THAT(verbose.err, HasSubstr("kovahactl: conf: library log: [HA-"));
  EXPECT_THAT(verbose.err, Not(HasSubstr("--verbose shows them")));
}

// The library's calls answer little (online always 1, a reset always 0); the tool judges a
// change by what the cluster shows afterwards, and says what it found.
TEST_F(KovahactlCliTest, OnlineFailsAndSaysSoWhenTheNodeStaysOffline) {
  BeNodeAOfRunningPair();
  InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: OFFLINE\n", 0, 1000);
  InstallFakeTool("/usr/bin/crm").Reply("", 0, 1000);
  KovahactlRun run = Kovahactl({"online", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, run.exit_code);
  EXPECT_EQ("", run.out);
  // Not a terminal: one plain line when the wait begins, then the finding.
  EXPECT_THAT(run.err, testing::StartsWith("kovahactl: online: waiting for nodeB to show online, at most about 90 "
                                           "seconds...\nkovahactl: online: nodeB is offline afterwards, not online\n"));
  InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
  EXPECT_EQ(0, Kovahactl({"online", "remote"}, ToolSleeps::kSkipped).exit_code);
}

// Each kind's word names that kind: the question the tool asks carries the kind's own id.
TEST_F(KovahactlCliTest, EachConstraintWordAsksForItsKind) {
  BeNodeAOfAQuietPair();
  for (const CrmConstraintKind &kind : kCrmConstraintKinds) {
    SCOPED_TRACE(kind.word);
    ClearToolCalls();
    EXPECT_EQ(1, Kovahactl({"constraint", "has", "remote", kind.word}).exit_code);
    const std::vector<ToolCall> calls = ToolCalls("/usr/bin/cibadmin");
    ASSERT_EQ(1u, calls.size());
    const std::string id = kind.perHost ? std::string(kind.id) + "nodeB" : kind.id;
    EXPECT_EQ("//rsc_location[@id=\"" + id + "\" and @node=\"nodeB\"]", calls[0].argv.back());
  }
  EXPECT_EQ(64, Kovahactl({"constraint", "has", "remote", "none"}).exit_code);
}

TEST_F(KovahactlCliTest, StandbyFailsWhileTheChainRunsOnTheNodeOrThisNodeHasAFailedOperation) {
  BeNodeAOfRunningPair();
  InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: ONLINE STANDBY\n", 0, 1000);
  InstallFakeTool("/usr/bin/cibadmin").Reply("", 105, 1000);
  InstallFakeTool("/usr/bin/crm").Reply("", 0, 2000);
  InstallFakeTool("/usr/bin/crm_resource").Reply("resource DUMMY_START is running on: nodeB\n", 0, 2000);
  KovahactlRun running = Kovahactl({"standby", "remote"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, running.exit_code);
  EXPECT_THAT(running.err, HasSubstr("kovahactl: standby: remote (nodeB) still runs DUMMY_START"));

  // Emptied, but the CIB holds a fail count for this node (every query finds a match).
  InstallFakeTool("/usr/bin/crm_resource").Reset().Reply("resource DUMMY_START is NOT running\n", 0, 100);
  InstallFakeTool("/usr/bin/cibadmin").Reset().Reply("", 0, 100);
  KovahactlRun failed = Kovahactl({"standby", "host1"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, failed.exit_code);
  EXPECT_THAT(failed.err, HasSubstr("host1 (nodeB) is empty, but this node has a failed operation in the CIB"));

  InstallFakeTool("/usr/bin/cibadmin").Reset().Reply("", 105, 100);
  EXPECT_EQ(0, Kovahactl({"standby", "nodeB"}, ToolSleeps::kSkipped).exit_code);

  // Emptied, no failed operation, but the monitor does not show the node in standby.
  InstallFakeTool("/usr/bin/crm_mon").Reset().Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
  KovahactlRun notStandby = Kovahactl({"standby", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, notStandby.exit_code);
  EXPECT_THAT(notStandby.err, HasSubstr("the cluster monitor shows nodeB online afterwards, not in standby"));
}

// The load cannot follow on a /tmp another user filled: the init erases nothing.
TEST_F(KovahactlCliTest, InitOnAFullTmpErasesNothing) {
  InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
  InstallFakeTool("/usr/bin/crm");
  InstallFakeTool("/usr/bin/cibadmin");
  InstallFakeTool("/usr/bin/crm_resource");
  const int result = OnSmallTmpfs(Path("/tmp"), 64, [this] {
    BeNodeAOfRunningPair();  // its markers are under /tmp
    if (!FillAsNobody(Path("/tmp"))) return 90;
    const KovahactlRun init = Kovahactl({"crm-init", "--force"}, ToolSleeps::kSkipped);
    fprintf(stderr, "%s", init.err.c_str());  // the child's findings do not reach the test
    if (init.exit_code != 2) return 1;
    if (init.err.find("kovahactl: crm-init: the fixed configuration's command file cannot be written in " +
                      Path("/tmp") + ": " + strerror(ENOSPC) + "; nothing was erased\n") == std::string::npos)
      return 2;
    if (!ToolCalls("/usr/bin/crm").empty()) return 3;  // neither the erase nor a load
    return 0;
  });
  if (result == kCannot) GTEST_SKIP() << "a mount namespace of our own needs root";
  EXPECT_EQ(0, result);
}

// A reset is judged by what runs: crmsh erases nothing while resources run, and after an
// erase Pacemaker still lists the stopped resources for a while.
TEST_F(KovahactlCliTest, ResetAndInitFailWhileResourcesRunOrWhenTheLoadIsNotListed) {
  BeNodeAOfRunningPair();
  InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: ONLINE\n", 0, 1000);
  InstallFakeTool("/usr/bin/crm").Reply("", 0, 100);
  InstallFakeTool("/usr/bin/cibadmin").Reply("", 0, 100);
  // The chain runs on nodeA and stays there.
  InstallFakeTool("/usr/bin/crm_resource")
      .RunShell("case $1 in --list-raw) printf '" + std::string("DUMMY_START\\nIP\\n") +
                    "' ;; *) echo \"resource $2 is running on: nodeA\" ;; esac",
                1000);
  KovahactlRun reset = Kovahactl({"crm-reset", "--force"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, reset.exit_code);
  EXPECT_THAT(reset.err, HasSubstr("kovahactl: crm-reset: DUMMY_START IP run, and crmsh erases no configuration while "
                                   "resources run: put both nodes in standby first, or use --full\n"));
  for (const ToolCall &call : ToolCalls("/usr/bin/crm")) EXPECT_NE("configure", call.argv[1]);
  KovahactlRun stale = Kovahactl({"crm-init", "--force"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, stale.exit_code);
  EXPECT_THAT(stale.err, HasSubstr("use --full; nothing was loaded\n"));
  KovahactlRun full = Kovahactl({"crm-reset", "--force", "--full"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, full.exit_code);
  EXPECT_THAT(full.err, HasSubstr("kovahactl: crm-reset: the reset did not take effect: DUMMY_START IP still run\n"));
  for (const ToolCall &call : ToolCalls("/usr/bin/crm")) EXPECT_NE("-f", call.argv[1]);

  // Nothing runs; the stopped resources are still listed after the erase, as Pacemaker
  // lists them from their history: the reset stands. Then the load lists nine of the ten:
  // it gives up after its three applications.
  InstallFakeTool("/usr/bin/crm_resource")
      .Reset()
      .RunShell("case $1 in --list-raw) printf '" +
                    std::string("DUMMY_START\\nDUMMY_END\\nSERV\\nFS\\nIP\\nCONF_SYNC_:0\\n"
                                "INFO_SET_:0\\nDRBD_:0\\nCHECKPOINT_LAST_:0\\n") +
                    "' ;; *) echo \"resource $2 is NOT running\" ;; esac",
                1000);
  KovahactlRun init = Kovahactl({"crm-init", "--force"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, init.exit_code);
  EXPECT_THAT(init.err, HasSubstr("lists 9 of the 10 resources; missing: PING_SERVER_\n"));

  InstallFakeTool("/usr/bin/crm_resource").Reset().Reply("", 0, 1000);
  EXPECT_EQ(0, Kovahactl({"crm-reset", "--full", "--force"}, ToolSleeps::kSkipped).exit_code);
}

TEST_F(KovahactlCliTest, RemoveRemoteFailsWhileTheOtherNodeStaysInTheCib) {
  BeNodeAOfRunningPair(
      {{"host0", "nodeA"}, {"host1", "nodeB"}, {"drbd_ip0", "169.254.1.1"}, {"drbd_ip1", "169.254.1.2"}});
  InstallFakeTool("/usr/bin/crm_mon").Reply("nodeA: ONLINE\nnodeB: OFFLINE\n", 0, 1000);
  InstallFakeTool("/usr/bin/crm").Reply("", 0, 1000);
  InstallFakeTool("/usr/bin/crm_node").Reply("1 nodeA member\n2 nodeB member\n", 0, 1000);
  InstallFakeTool("/usr/bin/cibadmin").Reply("", 0, 1000);
  KovahactlRun run = Kovahactl({"remove-remote", "--force", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, run.exit_code);
  EXPECT_THAT(run.err, HasSubstr("kovahactl: remove-remote: the other node is still in the CIB's node list\n"));

  WriteHaConf({{"host0", "nodeA"}});
  Remove("/tmp/.ha.conf");  // the read cache of the pair's configuration
  KovahactlRun alone = Kovahactl({"remove-remote", "--force", "nodeB"}, ToolSleeps::kSkipped);
  EXPECT_EQ(2, alone.exit_code);
  EXPECT_THAT(alone.err, HasSubstr("no other node to remove"));
}

}  // namespace
}  // namespace kovaha::test
