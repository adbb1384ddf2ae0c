// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeLsyncd: runs tests/fakes/lsyncd/fake_lsyncd in the current sandbox with a scripted
// reply per request (see fake_lsyncd.cpp for the script's directives).
//
//   FakeLsyncd daemon(Root());
//   daemon.Reply().Line("2").Line("a:1").Wait(20).Send("b:").Close();
//   daemon.Start();                       // pipes made, pid file written
//   ... talk to it ...
//   EXPECT_EQ(std::vector<int>{2}, daemon.WaitForCommands(1));
//
// The destructor kills the daemon; Stop() does so earlier and leaves its pid file behind,
// naming a process that is gone.
#ifndef KOVAHA_TESTS_FAKES_LSYNCD_FAKE_LSYNCD_H
#define KOVAHA_TESTS_FAKES_LSYNCD_FAKE_LSYNCD_H

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/fixed_paths.h"
#include "harness/process.h"

namespace kovaha::test {

class FakeLsyncd {
 public:
  // One request's answer; each call adds a directive.
  class Answer {
   public:
    Answer &Line(const std::string &text) { return Add("line " + Escape(text)); }
    Answer &Send(const std::string &text) { return Add("send " + Escape(text)); }
    Answer &Wait(long ms) { return Add("wait " + std::to_string(ms)); }
    Answer &Close() { return Add("close"); }
    Answer &Keep() { return Add("keep"); }
    Answer &Flood() { return Add("flood"); }
    Answer &Stream(const std::string &text) { return Add("stream " + Escape(text)); }

   private:
    friend class FakeLsyncd;
    Answer &Add(const std::string &directive) {
      script_ += directive + "\n";
      return *this;
    }
    static std::string Escape(const std::string &text) {
      std::string out;
      for (char c : text) {
        if (c == '\n')
          out += "\\n";
        else if (c == '\\')
          out += "\\\\";
        else
          out += c;
      }
      return out;
    }
    std::string script_ = "reply\n";
  };

  explicit FakeLsyncd(const std::string &root) : root_(root) {}
  ~FakeLsyncd() = default;  // the ChildProcess kills and reaps

  // Adds the answer to the next unscripted request.
  Answer &Reply() {
    replies_.push_back(std::make_unique<Answer>());
    return *replies_.back();
  }
  // The daemon never opens its command pipe: no client can write a command.
  void NoCommandReader() { noCommandReader_ = true; }

  // Writes the script, starts the daemon and waits until its pid file is there.
  void Start() {
    std::ofstream script(ScriptPath());
    if (noCommandReader_) script << "no-command-reader\n";
    for (const auto &reply : replies_) script << reply->script_;
    script.close();
    const std::string program = KOVAHA_FAKE_LSYNCD_PATH;  // set by the harness's CMakeLists
    std::string scriptPath = ScriptPath(), logPath = CommandLogPath();
    unlink((root_ + kPathLsyncdPid).c_str());  // one left by an earlier daemon
    unlink(logPath.c_str());
    child_ = std::make_unique<ChildProcess>([=](ChildProcess::Control &) {
      execl(program.c_str(), program.c_str(), scriptPath.c_str(), logPath.c_str(), static_cast<char *>(nullptr));
      return 127;
    });
    for (int i = 0; i < 500 && access((root_ + kPathLsyncdPid).c_str(), F_OK) != 0; ++i) Nap(10);
    ASSERT_EQ(0, access((root_ + kPathLsyncdPid).c_str(), F_OK)) << "fake_lsyncd did not start";
  }

  // Ends the daemon now; its pid file stays and names a process that is gone.
  void Stop() {
    if (child_ == nullptr) return;
    kill(child_->pid(), SIGTERM);
    child_->Wait();
  }

  pid_t pid() const { return child_ != nullptr ? child_->pid() : -1; }

  // The command bytes of the requests answered so far, in order.
  std::vector<int> Commands() const {
    std::vector<int> bytes;
    std::ifstream log(CommandLogPath());
    int value;
    while (log >> value) bytes.push_back(value);
    return bytes;
  }
  // Waits (up to 5 s) until n requests are answered completely. A client that reads a
  // reply may finish before the daemon has closed its end of the data pipe; a next
  // conversation started that early could see that close as the end of its own reply.
  std::vector<int> WaitForCommands(size_t n) const {
    for (int i = 0; i < 500 && Commands().size() < n; ++i) Nap(10);
    return Commands();
  }

 private:
  static void Nap(long ms) {
    struct timespec ts = {0, ms * 1000000L};
    nanosleep(&ts, nullptr);
  }
  std::string ScriptPath() const { return root_ + "/fake_lsyncd.script"; }
  std::string CommandLogPath() const { return root_ + "/fake_lsyncd.commands"; }

  std::string root_;
  bool noCommandReader_ = false;
  std::vector<std::unique_ptr<Answer>> replies_;
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace kovaha::test

#endif
