// SPDX-License-Identifier: LGPL-2.1-or-later
// fake_lsyncd SCRIPT COMMAND_LOG: a stand-in for the config-sync daemon, for tests and the
// demo. Run with KOVAHA_SANDBOX_ROOT set; the daemon's fixed paths lie under that root.
//
// On start it makes both named pipes, opens the command pipe for reading (unless told not
// to), and then writes its pid file, so a pid file that names it means it is ready. It reads
// one command byte per request and answers with the next reply block of SCRIPT (a request
// with no block left gets no answer); then it appends the byte's value as a decimal line to
// COMMAND_LOG. A line there thus says the answer is complete: a client that starts its next
// conversation only then cannot meet the end of the previous answer's data pipe.
//
// SCRIPT, one directive per line ('#' starts a comment line):
//   no-command-reader   (anywhere) never open the command pipe: clients cannot write to it
//   reply               starts the block for the next request
//   line TEXT           queue TEXT and a newline
//   send TEXT           queue TEXT
//   wait MS             write what is queued, then wait MS milliseconds (a delay before the
//                       reply, or a pause in the middle of a line)
//   close               write what is queued, then close the data pipe (the reply ends there)
//   keep                at the end of this block leave the data pipe open: what nobody read
//                       stays in the pipe for the next client
//   flood               write what is queued, then write bytes that never end a line, for
//                       ever, to every client that opens the data pipe (no later request is
//                       answered)
//   stream TEXT         write what is queued, then TEXT and a newline over and over, for
//                       ever, likewise: a reply of records without end
// TEXT takes the escapes \n \t \\ and \xHH. Queued text is written in one write, so a client
// sees it all at once. The data pipe is opened for writing (waiting for a reader) when the
// first text is written. At the end of a block what is queued is written and, unless the
// block says keep, the data pipe is closed.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_paths.h"

using kovaha::SysPath;

namespace {

struct Step {
  enum Kind { kQueue, kWait, kClose, kFlood, kStream } kind;
  std::string text;  // kQueue, kStream
  long ms = 0;       // kWait
};

struct Block {
  std::vector<Step> steps;
  bool keep = false;
};

struct Script {
  bool noCommandReader = false;
  std::vector<Block> blocks;
};

[[noreturn]] void Die(const std::string &what) {
  fprintf(stderr, "fake_lsyncd: %s: %s\n", what.c_str(), strerror(errno));
  exit(2);
}

std::string Unescape(const std::string &in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    char c = in[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < in.size()) {
      out += static_cast<char>(strtol(in.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

Script ReadScript(const char *path) {
  std::ifstream in(path);
  if (!in) Die(std::string("cannot read ") + path);
  Script script;
  std::string raw;
  while (std::getline(in, raw)) {
    if (raw.empty() || raw[0] == '#') continue;
    size_t space = raw.find(' ');
    std::string word = raw.substr(0, space);
    std::string arg = space == std::string::npos ? "" : raw.substr(space + 1);
    if (word == "no-command-reader") {
      script.noCommandReader = true;
      continue;
    }
    if (word == "reply") {
      script.blocks.emplace_back();
      continue;
    }
    if (script.blocks.empty()) {
      fprintf(stderr, "fake_lsyncd: %s before the first reply\n", word.c_str());
      exit(2);
    }
    Block &block = script.blocks.back();
    if (word == "line")
      block.steps.push_back({Step::kQueue, Unescape(arg) + "\n"});
    else if (word == "send")
      block.steps.push_back({Step::kQueue, Unescape(arg)});
    else if (word == "wait")
      block.steps.push_back({Step::kWait, "", atol(arg.c_str())});
    else if (word == "close")
      block.steps.push_back({Step::kClose, ""});
    else if (word == "keep")
      block.keep = true;
    else if (word == "flood")
      block.steps.push_back({Step::kFlood, ""});
    else if (word == "stream")
      block.steps.push_back({Step::kStream, Unescape(arg) + "\n"});
    else {
      fprintf(stderr, "fake_lsyncd: unknown directive: %s\n", raw.c_str());
      exit(2);
    }
  }
  return script;
}

void SleepMs(long ms) {
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void MakeFifo(const char *fixed) {
  SysPath path(fixed);
  unlink(path);
  if (mkfifo(path, 0600) != 0) Die(std::string("mkfifo ") + path.c_str());
}

// The data pipe's write end and the text queued for it.
class DataPipe {
 public:
  void Queue(const std::string &text) { pending_ += text; }
  void Flush() {
    if (pending_.empty()) return;
    if (fd_ < 0) Open();
    // A pipe kept open from an earlier request may have no reader just now: the client
    // opens its read end only after sending the command. Wait for it then.
    if (write(fd_, pending_.data(), pending_.size()) < 0) {
      if (errno != EPIPE) Die("write data pipe");
      close(fd_);
      Open();
      if (write(fd_, pending_.data(), pending_.size()) < 0 && errno != EPIPE) Die("write data pipe");
    }
    pending_.clear();
  }
  // Waits until a client opens the read end.
  void Open() {
    while ((fd_ = open(SysPath(kovaha::kPathLsyncdFifoData), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd_ < 0) Die("open data pipe");
  }
  // Never returns: a reader that leaves is followed by waiting for the next one.
  [[noreturn]] void Repeat(const std::string &text) {
    Flush();
    std::string block;
    while (block.size() < 4096) block += text;
    for (;;) {
      Queue(block);
      Flush();
    }
  }
  void Close() {
    Flush();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

void Answer(const Block &block, DataPipe &data) {
  for (const Step &step : block.steps) {
    switch (step.kind) {
      case Step::kQueue: data.Queue(step.text); break;
      case Step::kWait:
        data.Flush();
        SleepMs(step.ms);
        break;
      case Step::kClose: data.Close(); break;
      case Step::kFlood: data.Repeat(std::string(4096, 'x'));
      case Step::kStream: data.Repeat(step.text);
    }
  }
  if (block.keep)
    data.Flush();
  else
    data.Close();
}

void LogCommand(const char *logPath, unsigned char cmd) {
  FILE *log = fopen(logPath, "ae");
  if (log == nullptr) Die(std::string("open ") + logPath);
  fprintf(log, "%u\n", cmd);
  fclose(log);
}

// The pid file appears whole, and only once the pipes are ready.
void WritePidFile() {
  SysPath path(kovaha::kPathLsyncdPid);
  std::string file(path.c_str());
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string dir = file.substr(0, slash);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Die("mkdir " + dir);
  }
  std::string tmp = std::string(path.c_str()) + ".tmp";
  FILE *f = fopen(tmp.c_str(), "we");
  if (f == nullptr) Die("write " + tmp);
  fprintf(f, "%d\n", static_cast<int>(getpid()));
  if (fclose(f) != 0 || rename(tmp.c_str(), path) != 0) Die("write pid file");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fake_lsyncd SCRIPT COMMAND_LOG\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Script script = ReadScript(argv[1]);
  MakeFifo(kovaha::kPathLsyncdFifoCmd);
  MakeFifo(kovaha::kPathLsyncdFifoData);

  int command = -1;
  if (!script.noCommandReader) {
    // Read and write, so that the pipe never reads as ended between clients.
    command = open(SysPath(kovaha::kPathLsyncdFifoCmd), O_RDWR | O_CLOEXEC);
    if (command < 0) Die("open command pipe");
  }
  WritePidFile();

  DataPipe data;
  size_t next = 0;
  for (;;) {
    if (command < 0) {
      pause();
      continue;
    }
    unsigned char cmd;
    ssize_t n = read(command, &cmd, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) Die("read command pipe");
    if (next < script.blocks.size()) Answer(script.blocks[next++], data);
    LogCommand(argv[2], cmd);
  }
}
