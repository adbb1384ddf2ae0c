// SPDX-License-Identifier: LGPL-2.1-or-later
// The priority bracket of the exported functions that storage web-API processes call:
// while one is alive, a web-API caller runs with raised nice value, I/O priority and
// out-of-memory protection; the saved values come back when it goes out of scope.
//
// Declare it as the first statement of the bracketed function, before its argument checks:
//   kovaha::PriorityBracket bracket;
//
// Bracketed functions call each other (the role query asks the safe-mode test and the host
// direction, each bracketed too). A bracket inside one that raised on the same thread does
// nothing: the priorities are already raised, and the outer bracket restores the caller's
// own when the outermost call returns.
#ifndef KOVAHA_FRAME_PRIORITY_BRACKET_H
#define KOVAHA_FRAME_PRIORITY_BRACKET_H

namespace kovaha {

class PriorityBracket {
 public:
  PriorityBracket();
  ~PriorityBracket();
  PriorityBracket(const PriorityBracket &) = delete;
  PriorityBracket &operator=(const PriorityBracket &) = delete;

 private:
  bool raised_ = false;
  int nice_ = 0;
  int ioPriority_ = 0;
  int oomScoreAdj_;
  int oomAdj_;
};

}  // namespace kovaha

#endif
