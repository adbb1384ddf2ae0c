// SPDX-License-Identifier: LGPL-2.1-or-later
// Preloaded into kovahactl-testing by the tests (LD_PRELOAD): the library's waits of
// seconds and minutes return at once, as the harness's sleep capture does for calls in the
// test process itself, so that a verb's judgement after a long wait is tested in
// milliseconds.
extern "C" unsigned int sleep(unsigned int) { return 0; }
