// SPDX-License-Identifier: LGPL-2.1-or-later
// kovaha_fake_tool: the one program behind every fake cluster tool, IP agent and service
// script of the tests. The harness installs it (a symbolic link) at a tool's place in a
// sandbox; each run finds the sandbox from the path it was started by, logs its argument
// vector and environment, and answers from the script the test wrote (fake_tool_format.h).
//
// It cannot rely on its environment (some tools are run with nothing but OCF_ROOT) nor on
// argv[0] (the library passes the unprefixed fixed path): the path given to execve, from
// the auxiliary vector, is what it goes by.
//
// Every descriptor above 2 that a run was started with is a leak of whoever started it
// (the cluster tools get only their standard streams), so it is noted for the harness,
// which fails the test.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "harness/fake_tool_format.h"
#include "kit/file_io.h"

extern char **environ;

namespace {

namespace fake = kovaha::test::fake;
using kovaha::UniqueFd;
using kovaha::kit::fileio::ReadAll;
using kovaha::kit::fileio::WriteAll;
using kovaha::test::fake::Decode;
using kovaha::test::fake::Encode;
using kovaha::test::fake::kFileReference;
using kovaha::test::fake::Record;

[[noreturn]] void Fail(const std::string &what) {
  fprintf(stderr, "kovaha_fake_tool: %s: %s\n", what.c_str(), strerror(errno));
  _exit(127);
}

void WriteFile(const std::string &path, const std::string &data, int flags, mode_t mode) {
  if (!kovaha::kit::fileio::WriteFile(path, data, flags, mode)) Fail("write " + path);
}

// The path this process was started by, made absolute.
std::string ExecPath() {
  std::string path = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) Fail("getcwd");
    path = std::string(cwd) + "/" + path;
  }
  return path;
}

// The sandbox root: the nearest folder above path holding the harness's state folder.
std::string FindRoot(const std::string &path) {
  std::string dir = path;
  for (;;) {
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    dir.resize(slash);
    struct stat st;
    if (stat(fake::StateDir(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return dir;
    }
  }
  errno = ENOENT;
  Fail("no sandbox above " + path);
}

// Every descriptor above 2 this process holds, as "FD -> TARGET"; called first thing, so
// they are all inherited.
std::vector<std::string> InheritedDescriptors() {
  std::vector<std::string> found;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) Fail("opendir /proc/self/fd");
  while (const struct dirent *entry = readdir(dir)) {
    const int fd = atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir)) continue;
    char target[4096];
    const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
    found.push_back(std::to_string(fd) + " -> " +
                    (n < 0 ? std::string("?") : std::string(target, static_cast<size_t>(n))));
  }
  closedir(dir);
  return found;
}

// The response a call answers with: the records of one step.
std::vector<Record> PickStep(const std::vector<Record> &script, long call_index) {
  std::vector<std::vector<Record>> steps;
  std::vector<long> times;
  for (const Record &r : script) {
    if (r.key == "step") {
      steps.emplace_back();
      times.push_back(r.fields.empty() ? 1 : atol(r.fields[0].c_str()));
    } else if (!steps.empty()) {
      steps.back().push_back(r);
    }
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (call_index < times[i] || i + 1 == steps.size()) return steps[i];
    call_index -= times[i];
  }
  return {};  // no response written: succeed silently
}

// Logs this call and returns the response it gets, all under the sandbox's lock so that the
// call count, the log and the script stay consistent.
std::vector<Record> LogCall(const std::string &root, const std::string &fixed, int argc, char **argv,
                            const std::vector<std::string> &inherited) {
  const UniqueFd lock = fake::LockState(root, LOCK_EX);
  if (!lock.valid()) Fail("lock " + fake::StateDir(root));

  const std::string count_path = fake::CountPath(root, fixed);
  std::string text;
  ReadAll(count_path, &text);
  const long call_index = atol(text.c_str());
  WriteFile(count_path, std::to_string(call_index + 1), O_TRUNC, 0644);

  std::string script_text;
  ReadAll(fake::ScriptPath(root, fixed), &script_text);
  const std::vector<Record> script = Decode(script_text);

  std::vector<std::string> args(argv, argv + argc);
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) env.push_back(*e);
  std::string entry = Encode("call", {fixed}) + Encode("argv", args) + Encode("env", env);
  for (const Record &r : script) {
    if (r.key != "capture" || r.fields.empty()) continue;
    const long index = atol(r.fields[0].c_str());
    if (index < 0 || index >= argc) continue;
    const char *path = argv[index];
    if (strncmp(path, kFileReference, strlen(kFileReference)) == 0) path += strlen(kFileReference);
    std::string content;
    entry += ReadAll(path, &content) ? Encode("file", {path, content}) : Encode("nofile", {path});
  }
  entry += Encode("end", {});
  WriteFile(fake::CallLogPath(root), entry, O_APPEND, 0644);
  if (!inherited.empty()) {
    std::vector<std::string> fields{fixed};
    fields.insert(fields.end(), inherited.begin(), inherited.end());
    WriteFile(fake::InheritedPath(root), Encode("inherited", fields), O_APPEND, 0644);
  }
  return PickStep(script, call_index);
}

// The peer's receiver for a log request: argv[4] refers to the request file, which must begin
// with the "LOGREQ  " line and hold every key of a log entry; then the answer file gets
// content. A request that does not check out is not answered.
void AnswerLogRequest(int argc, char **argv, const std::string &answer, const std::string &content) {
  const auto reject = [](const std::string &why) {
    fprintf(stderr, "kovaha_fake_tool: bad log request: %s\n", why.c_str());
    _exit(3);
  };
  if (argc < 5 || strncmp(argv[4], kFileReference, strlen(kFileReference)) != 0) reject("no file reference");
  std::string request;
  if (!ReadAll(argv[4] + strlen(kFileReference), &request)) reject(std::string("cannot read ") + argv[4]);
  if (request.compare(0, 9, "LOGREQ  \n") != 0) reject("no \"LOGREQ  \" first line");
  for (const char *key : {"HostName", "LogType", "LogClass", "User", "Event"}) {
    if (request.find(std::string("\n") + key + "=") == std::string::npos) reject(std::string("no key ") + key);
  }
  WriteFile(answer, content, O_TRUNC, 0644);
}

[[noreturn]] void Exec(const Record &r, const std::vector<Record> &step, int argc, char **argv) {
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (const Record &s : step) {
    if (s.key != "setenv" || s.fields.empty()) continue;
    const std::string name = s.fields[0].substr(0, s.fields[0].find('=') + 1);
    for (auto it = env.begin(); it != env.end();) {
      it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
    }
    env.push_back(s.fields[0]);
  }
  std::vector<std::string> args(r.fields.begin() + 1, r.fields.end());
  if (args.empty()) args.push_back(argv[0]);
  args.insert(args.end(), argv + 1, argv + argc);

  std::vector<char *> c_args, c_env;
  for (std::string &a : args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  for (std::string &e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  execve(r.fields[0].c_str(), c_args.data(), c_env.data());
  Fail("exec " + r.fields[0]);
}

[[noreturn]] void Die(int sig) {
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // no core files from the signals that dump one
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // a signal whose default is to go on
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> inherited = InheritedDescriptors();
  const std::string exec_path = ExecPath();
  const std::string root = FindRoot(exec_path);
  const std::vector<Record> step = LogCall(root, exec_path.substr(root.size()), argc, argv, inherited);

  int exit_code = 0;
  int die_by = 0;
  const Record *exec = nullptr;
  for (const Record &r : step) {
    const std::string first = r.fields.empty() ? "" : r.fields[0];
    if (r.key == "write" && r.fields.size() == 3) {
      WriteFile(first, r.fields[1], O_TRUNC, 0600);
      if (chmod(first.c_str(), strtol(r.fields[2].c_str(), nullptr, 8)) != 0) Fail("chmod " + first);
    } else if (r.key == "remove") {
      if (unlink(first.c_str()) != 0 && errno != ENOENT) Fail("remove " + first);
    } else if (r.key == "logreq" && r.fields.size() == 2) {
      AnswerLogRequest(argc, argv, first, r.fields[1]);
    } else if (r.key == "out") {
      WriteAll(1, first);
    } else if (r.key == "err") {
      WriteAll(2, first);
    } else if (r.key == "exec" && !r.fields.empty()) {
      exec = &r;
    } else if (r.key == "signal") {
      die_by = atoi(first.c_str());
    } else if (r.key == "exit") {
      exit_code = atoi(first.c_str());
    }
  }
  if (exec != nullptr) Exec(*exec, step, argc, argv);
  if (die_by != 0) Die(die_by);
  return exit_code;
}
