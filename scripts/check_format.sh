#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_format.sh [FILE...]: fails when a C or C++ file does not follow .clang-format,
# naming each line that would change. Without FILEs it checks every tracked one.
# CLANG_FORMAT picks the program (default: clang-format, Debian's 14, which the style is
# tuned to; another version may lay out a few constructs otherwise).
. "$(dirname "$0")/usage.sh" "$@"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/setup.sh"
formatter=${CLANG_FORMAT:-clang-format}
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files -- '*.c' '*.h' '*.cpp')
else
  files=("$@")
fi
"$formatter" --style="file:$top/.clang-format" --dry-run --Werror "${files[@]}"
echo "check_format: ${#files[@]} files follow .clang-format"
