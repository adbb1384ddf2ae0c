// SPDX-License-Identifier: LGPL-2.1-or-later
// What the fuzz targets share: a sandbox root of their own for the testing build's fixed
// paths, and the platform's tool runner replaced in-process, so that a parser of tool
// output is fed each input without a process being started per input.
//
// The executable's definitions of KVLIBPopen, KVLIBPclose and KVLIBProcAliveByPidFile win
// over the platform library's for the library under test (symbol interposition, as the test
// harness does for syslog and sleep): every tool "prints" the output set last and "exits"
// with the status set last, and every daemon counts as running. The root is the kit's test
// root (kit/test_root.h); log lines go to the kit's sink and are dropped: with no syslog
// socket, LOG_CONS would write each one to the console, which is slower than anything the
// parsers do.
#ifndef KOVAHA_TESTS_FUZZ_FUZZ_SANDBOX_H
#define KOVAHA_TESTS_FUZZ_FUZZ_SANDBOX_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace kovaha::fuzz {

// Makes a fresh root (in /dev/shm, else /tmp), points the testing build at it and creates its folders.
// Call once, from LLVMFuzzerInitialize.
void MakeSandbox();
// Writes content to a fixed path (e.g. "/usr/kova/kovaha/etc/ha.conf") under the root.
void WriteFixed(const char *fixed, const std::string &content);
// Removes what is at a fixed path under the root (nothing there is fine).
void RemoveFixed(const char *fixed);
// The usual pair: HA enabled, this node is nodeA, ha.conf names nodeA and nodeB.
void BeNodeAOfPair();

// What the next tool runs print and how they end (the exit code of a normal end).
void SetToolOutput(const uint8_t *data, size_t size, int exitCode);

}  // namespace kovaha::fuzz

#endif
