#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# faults_lag_check.sh PAIR_FAULTS SCENARIO: the faults tier's check of itself. Runs one
# scenario (a gtest name) of the tier against a library whose monitor serves output 40
# seconds old (KOVAHA_FAULTS_LAG=40). That library's answers are late by more than any
# bound, so the scenario must fail, and on its bounds: this check passes when it does and
# fails when the scenario passes (the tier could not see a lagging library) or fails for
# another reason. Off without KOVAHA_FAULTS=1, as the tier is.
set -uo pipefail
binary=${1:?usage: faults_lag_check.sh PAIR_FAULTS SCENARIO}
scenario=${2:?usage: faults_lag_check.sh PAIR_FAULTS SCENARIO}
readonly lag=40
if [ "${KOVAHA_FAULTS:-}" != 1 ]; then
  echo "faults tier: off (KOVAHA_FAULTS=1 runs it)"
  exit 77
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
KOVAHA_FAULTS_LAG=$lag "$binary" --gtest_filter="FaultsTest.$scenario" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
echo
if grep -q "^\[  SKIPPED \]" "$log"; then
  echo "lag check: the scenario was skipped; it must run to check the tier"
  exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "lag check: FAILED: $scenario passed with the library's monitor ${lag} s late: the tier cannot see a lagging library"
  exit 1
fi
if ! grep -q "beyond its bound" "$log"; then
  echo "lag check: FAILED: $scenario failed (exit $status), but on no bound: the failure above is not the lag's"
  exit 1
fi
echo "lag check: passed: with the monitor ${lag} s late, $scenario failed on its bounds:"
grep "beyond its bound" "$log" | sed 's/^/    /'
exit 0
