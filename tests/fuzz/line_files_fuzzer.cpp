// SPDX-License-Identifier: LGPL-2.1-or-later
// The line files, whatever they hold: the first line taken out of a file (line and rest
// put together give the file back), a peer message's header put before a file's lines
// (the rest follows unchanged), and the log relay's answer from the other node.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/fixed_paths.h"
#include "fuzz/fuzz_sandbox.h"
#include "kovacore.h"
#include "kovaha_frame.h"
#include "kovaha_peer.h"

namespace {

constexpr char kLineFile[] = "/var/lib/ha/fuzz.lines";
std::string g_answer;

std::string Content(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The node tool "delivers" a message at once: the other node's answer to a log request is
// there by the time the relay looks for it. Every other run succeeds and does nothing.
extern "C" int KVLIBExecv(const char *, const char *const argv[], int) {
  for (int i = 0; argv[i] != nullptr; ++i)
    if (strstr(argv[i], "ha_kovalog_req") != nullptr) kovaha::fuzz::WriteFixed(kovaha::kPathLogResponse, g_answer);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kovaha::fuzz::MakeSandbox();
  kovaha::fuzz::BeNodeAOfPair();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const kovaha::SysPath file(kLineFile);

  kovaha::fuzz::WriteFixed(kLineFile, text);
  static char line[16384];
  line[0] = '\0';
  if (FileRemoveFirstLine(file, line, sizeof line) != 0) __builtin_trap();
  // A line with a NUL byte is handed on only up to it; otherwise nothing is lost.
  if (text.find('\0') == std::string::npos && line + Content(file) != text) __builtin_trap();

  kovaha::fuzz::WriteFixed(kLineFile, text);
  char tag[] = "LOGREQ  ";
  if (SendAisMsg(tag, sizeof tag, file) == 0) {
    const std::string sent = Content(file);
    if (sent.compare(0, 9, "LOGREQ  \n") != 0) __builtin_trap();
  }

  g_answer = text;
  static const char kOnline[] = "nodeA: ONLINE\nnodeB: ONLINE\n";
  kovaha::fuzz::SetToolOutput(reinterpret_cast<const uint8_t *>(kOnline), sizeof kOnline - 1, 0);
  const int relayed = KOVAHALogMessageSend(1, 1, "event", "admin");
  if (relayed != 0 && relayed != -1) __builtin_trap();
  return 0;
}
