#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# check_exports.sh LIBRARY EXPORTS
# Compares the library's whole table of defined dynamic symbols with EXPORTS, the sorted
# list of expected names generated from exports/*.txt (one name a line).
set -euo pipefail
lib=$1 expected=$2
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT

nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u >"$actual"

if diff -u "$expected" "$actual" >/dev/null; then
  echo "abi: $(wc -l <"$actual") exports match"
  exit 0
fi
echo "abi: exported symbols differ from the expected list (- expected only, + exported only):"
diff -u "$expected" "$actual" | tail -n +3 | grep '^[-+]' | while read -r line; do
  echo "  $line    ($(c++filt "${line:1}"))"
done
exit 1
