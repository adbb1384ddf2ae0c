// SPDX-License-Identifier: LGPL-2.1-or-later
#include "observe/terminal_watch.h"

#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/scope_guard.h"
#include "observe/monotonic_seconds.h"
#include "observe/pair_state.h"
#include "observe/pair_view.h"

namespace kovahactl {
namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

// Ctrl-C and a plain kill end the view the way q does. Installed before ncurses starts,
// which then leaves them alone; without SA_RESTART, so a wait for a key returns at once.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void Draw(const std::vector<std::string> &lines) {
  erase();
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i)
    mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), COLS);
  refresh();
}

// Waits out the interval, reading keys; true when the view is to end.
bool WaitForKeyOrInterval(double until, const std::vector<std::string> &lines) {
  while (!g_stop) {
    const double left = until - MonotonicSeconds();
    if (left <= 0) return false;
    timeout(left < 0.2 ? static_cast<int>(left * 1000) + 1 : 200);
    const int key = getch();
    if (key == 'q' || key == 'Q') return true;
    if (key == KEY_RESIZE) Draw(lines);
  }
  return true;
}

int PrintOnce(int intervalSeconds) {
  const PairState state = CollectPairState();
  for (const std::string &line : PairViewLines(state)) std::printf("%s\n", line.c_str());
  std::printf("\n%s\n", RefreshLine(intervalSeconds).c_str());
  return 0;
}

}  // namespace

int WatchPair(int intervalSeconds) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return PrintOnce(intervalSeconds);
  CatchStopSignals();
  if (initscr() == nullptr) return 2;
  kovaha::ScopeGuard restore([] { endwin(); });
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  while (!g_stop) {
    const double next = MonotonicSeconds() + intervalSeconds;
    const PairState state = CollectPairState();
    if (g_stop) break;
    std::vector<std::string> lines = PairViewLines(state);
    lines.push_back("");
    lines.push_back(RefreshLine(intervalSeconds));
    Draw(lines);
    if (WaitForKeyOrInterval(next, lines)) break;
  }
  return 0;
}

}  // namespace kovahactl
