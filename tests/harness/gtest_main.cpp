// SPDX-License-Identifier: LGPL-2.1-or-later
// main() of every test executable: gtest and gmock, plus a listener that gives each test
// clean log and sleep records and shows the captured log of a test that failed.
//
// Descriptors this executable was started with (a shell's or a build tool's, handed down
// through ctest) are made close-on-exec first: the fake tools report every descriptor they
// inherit as a leak of the code under test, and these are none of its doing.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include "harness/log_capture.h"
#include "harness/sleep_capture.h"

namespace {

class CaptureReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    kovaha::test::ClearLogs();
    kovaha::test::ClearSleeps();
    kovaha::test::UseRealSleep(false);
  }
  void OnTestEnd(const ::testing::TestInfo &info) override {
    if (info.result() != nullptr && info.result()->Failed()) {
      printf("captured log lines:\n%s", kovaha::test::FormatLogs().c_str());
    }
  }
};

void CloseInheritedOnExec() {
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return;
  while (const struct dirent *entry = readdir(dir)) {
    const int fd = atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir)) continue;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char **argv) {
  CloseInheritedOnExec();
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaptureReset);
  return RUN_ALL_TESTS();
}
