// main() of every test executable: gtest and gmock, plus a listener that gives each test
// clean log and sleep records and shows the captured log of a test that failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>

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

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaptureReset);
  return RUN_ALL_TESTS();
}
