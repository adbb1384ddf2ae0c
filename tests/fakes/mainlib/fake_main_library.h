// SPDX-License-Identifier: LGPL-2.1-or-later
// FakeMainLibrary: puts the stand-in main library (fake_main_library.c) at the sandboxed
// main-library path and reads back what it recorded.
//
//   FakeMainLibrary mainLibrary(Root());
//   mainLibrary.Install();                          // or Install(kWithoutUpgradeHandle)
//   mainLibrary.WillReturn("KOVAHAIsHybrid", 7);
//   ... a bridged call ...
//   EXPECT_THAT(mainLibrary.Calls(), ElementsAre("KOVAHAIsHybrid 11 22"));
//   EXPECT_FALSE(mainLibrary.Loaded());
#ifndef KOVAHA_TESTS_FAKES_MAINLIB_FAKE_MAIN_LIBRARY_H
#define KOVAHA_TESTS_FAKES_MAINLIB_FAKE_MAIN_LIBRARY_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_paths.h"

namespace kovaha::test {

class FakeMainLibrary {
 public:
  enum Variant { kComplete, kWithoutUpgradeHandle };

  explicit FakeMainLibrary(const std::string &root) : root_(root) {}

  // Links the built stand-in to the main library's path in the sandbox.
  void Install(Variant variant = kComplete) {
    // Set by the harness's CMakeLists.
    const std::string built = variant == kComplete ? KOVAHA_FAKE_MAINLIB_PATH : KOVAHA_FAKE_MAINLIB_NO_UPGRADE_PATH;
    ASSERT_EQ(0, access(built.c_str(), R_OK)) << built << " is not built";
    mkdir((root_ + "/lib").c_str(), 0755);
    mkdir((root_ + "/mainlib").c_str(), 0755);
    unlink(Path().c_str());
    ASSERT_EQ(0, symlink(built.c_str(), Path().c_str())) << Path();
  }

  // The sandboxed path the bridge opens.
  std::string Path() const { return root_ + kPathMainLibrary; }

  // What the named function returns from now on.
  void WillReturn(const std::string &function, int result) const {
    std::ofstream(root_ + "/mainlib/" + function + ".result") << result << "\n";
  }

  // One line per call: the function's name and its arguments as hexadecimal words.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::ifstream log(root_ + "/mainlib/calls");
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    return calls;
  }

  // The nice value the last call ran at.
  int NiceAtLastCall() const {
    int nice = 99;
    std::ifstream(root_ + "/mainlib/nice") >> nice;
    return nice;
  }

  // True while the stand-in is loaded in this process (asked without loading it).
  bool Loaded() const {
    void *handle = dlopen(Path().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
  }

  // An argument as the stand-in records it.
  static std::string Word(const void *arg) {
    char text[32];
    snprintf(text, sizeof text, "%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(arg)));
    return text;
  }

 private:
  std::string root_;
};

}  // namespace kovaha::test

#endif
