// SPDX-License-Identifier: LGPL-2.1-or-later
// Sleep capture: the test executable defines sleep(3), so the library's whole-second waits
// are recorded and return at once (a wait of 602 polls runs in milliseconds). usleep and
// nanosleep are not touched and stay real.
//
//   EXPECT_THAT(Sleeps(), ElementsAre(3u, 3u, 3u, 3u));   // five runs, four sleeps of 3 s
//   UseRealSleep(true);                                   // this test needs the real time
//
// The harness clears the record and turns real sleeping off before each test.
#ifndef KOVAHA_TESTS_HARNESS_SLEEP_CAPTURE_H
#define KOVAHA_TESTS_HARNESS_SLEEP_CAPTURE_H

#include <vector>

namespace kovaha::test {

// Every duration passed to sleep since the last ClearSleeps(), in order.
std::vector<unsigned> Sleeps();
void ClearSleeps();
// With true, sleep really waits (still recorded); with false (the default) it returns at once.
void UseRealSleep(bool real);

}  // namespace kovaha::test

#endif
